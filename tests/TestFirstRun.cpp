// The console command runner and the first-run registration.
#include "TestSupport.h"
#include "platform/CommandRunner.h"
#include "platform/FirstRun.h"

#include <sys/wait.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using namespace zv;
using namespace zv::platform;
using namespace Qt::StringLiterals;

namespace {

// waitpid on any child with WNOHANG fails with ECHILD only when the process has no children at
// all. A child that is still running (return 0) or left unreaped (reaped here, returning its pid)
// makes this false.
bool noChildLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// QVERIFY inside a helper returns only from the helper, though the failure is still recorded
// against the calling test. The file ends up readable, writable and executable by its owner only.
void writeExecutable(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

}  // namespace

namespace {

// A portable program folder holds its library: its first-start marker lies
// in data/ beside it.
void makePortable(const QString& program) {
    // The library file only has to exist. Opening it write-only creates it empty, and it is closed
    // when it goes out of scope.
    QDir().mkpath(program + u"/data"_s);
    QFile library(program + u"/data/LikeWords.db"_s);
    library.open(QIODevice::WriteOnly);
}

}  // namespace

class TestFirstRun : public QObject {
    Q_OBJECT

    QTemporaryDir bin_;
    // Each recording script appends to this file, which it finds through ZV_RECORD, so a test can
    // read every call in order.
    QString record_;
    // Kept so that cleanupTestCase and the real-tools test can put the unmodified search path
    // back.
    QByteArray originalPath_;

private slots:
    // Stand-ins for the desktop tools record how they were called.
    void initTestCase() {
        QVERIFY(bin_.isValid());
        record_ = bin_.filePath(u"record.txt"_s);
        // Each call appends its program name, then each argument, then "--", one per line, so
        // every call ends at a "--" line.
        const QByteArray record =
            "#!/bin/sh\nprintf '%s\\n' \"$(basename \"$0\")\" \"$@\" -- >> \"$ZV_RECORD\"\n";
        writeExecutable(bin_.filePath(u"xdg-icon-resource"_s), record);
        // The menu tool also installs the entry, unless told to fail quietly
        // as the real one does with a path that holds a space.
        writeExecutable(bin_.filePath(u"xdg-desktop-menu"_s),
                        record +
                            "[ \"$1\" = install ] && [ -z \"$ZV_INSTALL_NOTHING\" ] && "
                            "mkdir -p \"$XDG_DATA_HOME/applications\" && "
                            "cp \"$6\" \"$XDG_DATA_HOME/applications/\"\nexit 0\n");
        originalPath_ = qgetenv("PATH");
        // Putting bin_ first makes these scripts win over any installed tools with the same names.
        qputenv("PATH", bin_.path().toLocal8Bit() + ':' + originalPath_);
        qputenv("ZV_RECORD", record_.toLocal8Bit());
    }
    void cleanupTestCase() { qputenv("PATH", originalPath_); }
    // Runs before each test function. It clears the recorded calls, the menu entry an earlier
    // install copied and the flag that stops the copy.
    void init() {
        QFile::remove(record_);
        // The menu script copies its sixth argument here; in "install --mode user --novendor
        // --noupdate file", that argument is the desktop file.
        QFile::remove(installedMenuEntry());
        qunsetenv("ZV_INSTALL_NOTHING");
    }

    void output_comesInPiecesOfAtMost256Bytes_thenOneEmptyPiece() {
        test::RecordingMessages messages;
        CommandRunner runner(messages);
        QStringList chunks;
        runner.onOutput = [&](const QString& chunk) { chunks << chunk; };
        // printf %0600d 0 prints 600 zeros. In pieces of at most 256 that makes at least 256 + 256
        // + 88, three non-empty pieces, plus the closing empty one, so at least four.
        const QString out = runner.execute(u"printf %0600d 0"_s);
        QCOMPARE(out, QString(600, u'0'));
        // outputs() holds the whole text of the last run, the same string execute returns.
        QCOMPARE(runner.outputs(), out);
        QVERIFY(chunks.size() >= 4);
        QCOMPARE(chunks.last(), QString());
        for (const QString& chunk : chunks)
            QVERIFY(chunk.size() <= 256);
        QCOMPARE(chunks.join(QString()), out);
        QVERIFY(messages.shown().empty());
        // The runner must have reaped its child by the time execute returns.
        QVERIFY(noChildLeft());
    }

    void aSilentCommand_givesOneEmptyPiece() {
        test::RecordingMessages messages;
        CommandRunner runner(messages);
        QStringList chunks;
        runner.onOutput = [&](const QString& chunk) { chunks << chunk; };
        QCOMPARE(runner.execute(u"true"_s), QString());
        // With no output at all, the only piece delivered is the closing empty one.
        QCOMPARE(chunks, QStringList{QString()});
    }

    void standardOutputAndError_bothArrive() {
        test::RecordingMessages messages;
        CommandRunner runner(messages);
        // Both streams of the child end up in the one returned text. Their relative order is not
        // checked.
        const QString out = runner.execute(u"sh -c \"echo out; echo err >&2\""_s);
        QVERIFY(out.contains(u"out\n"_s));
        QVERIFY(out.contains(u"err\n"_s));
    }

    void aCharacterSplitBetweenReads_comesOutWhole() {
        test::RecordingMessages messages;
        CommandRunner runner(messages);
        // The text is 255 ASCII bytes followed by two characters of three UTF-8 bytes each. A
        // 256-byte read ends after the first byte of the first character, so the decoder must
        // carry the other two bytes into the next read instead of producing replacement
        // characters.
        const QString text = QString(255, u'a') + u"汉字"_s;
        QCOMPARE(runner.execute(u"printf %s "_s + quotedArgument(text)), text);
    }

    void arguments_areNeverInterpreted() {
        test::RecordingMessages messages;
        CommandRunner runner(messages);
        const QString tricky = u"it's \"quoted\" $HOME `id`; rm -rf x | y"_s;
        // quotedArgument turns the string into one literal argument. Getting it back unchanged
        // shows that quotes, $, backticks, ; and | are not expanded.
        QCOMPARE(runner.execute(u"printf %s "_s + quotedArgument(tricky)), tricky);
    }

    void anEmptyArgument_runsTheStoredCommandLineAgain() {
        test::RecordingMessages messages;
        CommandRunner runner(messages);
        QCOMPARE(runner.execute(u"printf one"_s), u"one"_s);
        QCOMPARE(runner.commandLine(), u"printf one"_s);
        // execute() with no argument, or with an empty one, reruns the stored command line.
        // setCommandLine changes what is rerun.
        QCOMPARE(runner.execute(), u"one"_s);
        runner.setCommandLine(u"printf two"_s);
        QCOMPARE(runner.execute({}), u"two"_s);
    }

    void failures_areShownWithTitleError_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("message");
        // An empty command line has a message of its own. A line of only spaces counts as a
        // command not found, like a missing program or a file without execute permission.
        QTest::newRow("empty") << QString() << u"Command Line empty"_s;
        QTest::newRow("only spaces") << u"   "_s << u"File or command not found"_s;
        QTest::newRow("no such program")
            << u"zorvaneseo-no-such-program --x"_s << u"File or command not found"_s;
        QTest::newRow("not executable") << u"/etc/hostname"_s << u"File or command not found"_s;
    }
    void failures_areShownWithTitleError() {
        QFETCH(QString, commandLine);
        QFETCH(QString, message);
        test::RecordingMessages messages;
        CommandRunner runner(messages);
        // A successful run comes first, so the test can show that the failing run leaves outputs()
        // and the callback untouched.
        runner.execute(u"printf before"_s);
        bool called = false;
        runner.onOutput = [&](const QString&) { called = true; };
        // For the empty row, the stored "printf before" is replaced by an empty line, so execute()
        // has nothing to rerun.
        if (!commandLine.isEmpty())
            runner.setCommandLine(commandLine);
        else
            runner.setCommandLine(QString());
        QCOMPARE(runner.execute(), QString());
        // Each failure must produce exactly one critical message, with the title checked below.
        QCOMPARE(messages.shown().size(), size_t(1));
        QCOMPARE(messages.shown()[0].title, u"错误"_s);
        QCOMPARE(messages.shown()[0].text, message);
        QCOMPARE(messages.shown()[0].icon, MessageIcon::Critical);
        QVERIFY(!called);
        QCOMPARE(runner.outputs(), u"before"_s);  // a run that never started keeps the last
        QVERIFY(noChildLeft());
    }

    void withTheMarker_noCommandRuns() {
        test::ProgramFolderFixture folder;  // marker present
        makePortable(folder.path());
        test::RecordingMessages messages;
        registerComponentsOnFirstRun(folder.path(), messages);
        // No record file means no tool was started.
        QVERIFY(!QFile::exists(record_));
        QVERIFY(messages.shown().empty());
    }

    void withoutTheMarker_theThreeCommandsRun_andTheMarkerAppears() {
        QTemporaryDir dir;
        const QString program = dir.filePath(u"my programs"_s);  // a space in the path
        makePortable(program);
        test::RecordingMessages messages;
        registerComponentsOnFirstRun(program, messages);

        // The tools get copies in a folder without spaces.
        const QStringList calls = QString::fromUtf8(test::readFile(record_)).split(u'\n');
        // The three calls take 10, 8 and 5 lines, 23 in all. Splitting on the final newline adds
        // one empty string, giving 24; that empty string is the last entry of expected.
        QCOMPARE(calls.size(), 24);
        // Index 7 is the icon's path in the first call, so its folder is the one where the copies
        // were staged.
        const QString staging = QFileInfo(calls[7]).path();
        QVERIFY(!staging.contains(u' '));
        const QStringList expected{u"xdg-icon-resource"_s,
                                   u"install"_s,
                                   u"--mode"_s,
                                   u"user"_s,
                                   u"--novendor"_s,
                                   u"--size"_s,
                                   u"128"_s,
                                   staging + u"/zorvaneseo.png"_s,
                                   u"zorvaneseo"_s,
                                   u"--"_s,
                                   u"xdg-desktop-menu"_s,
                                   u"install"_s,
                                   u"--mode"_s,
                                   u"user"_s,
                                   u"--novendor"_s,
                                   u"--noupdate"_s,
                                   staging + u"/zorvaneseo.desktop"_s,
                                   u"--"_s,
                                   u"xdg-desktop-menu"_s,
                                   u"forceupdate"_s,
                                   u"--mode"_s,
                                   u"user"_s,
                                   u"--"_s,
                                   QString()};
        QCOMPARE(calls, expected);
        QVERIFY(!QFileInfo::exists(staging));  // cleaned up afterwards
        // The marker lies in the program's data folder because makePortable gave the program a
        // library there.
        QCOMPARE(test::readFile(program + u"/data/wins.ini"_s), markerContent());
        // The menu script copied the desktop file to the place installedMenuEntry names. Its Exec
        // line must carry the full program path in quotes, space included.
        QVERIFY(test::readFile(installedMenuEntry())
                    .contains(("Exec=\"" + program + "/zorvaneseo\"").toUtf8()));
        QVERIFY(messages.shown().empty());
    }

    void whenNoMenuEntryAppears_theNextStartTriesAgain() {
        test::ProgramFolderFixture folder(test::ProgramFolderFixture::Start::First);
        makePortable(folder.path());
        // With this set, the menu script records its call but copies no entry, so registration
        // sees no menu entry and must not write the marker.
        qputenv("ZV_INSTALL_NOTHING", "1");
        test::RecordingMessages messages;
        registerComponentsOnFirstRun(folder.path(), messages);
        QVERIFY(!QFileInfo::exists(folder.path() + u"/data/wins.ini"_s));
        qunsetenv("ZV_INSTALL_NOTHING");
        // Removed so the record shows only the calls of the second registration.
        QFile::remove(record_);
        registerComponentsOnFirstRun(folder.path(), messages);
        QVERIFY(test::readFile(record_).startsWith("xdg-icon-resource"));
        QVERIFY(QFileInfo::exists(folder.path() + u"/data/wins.ini"_s));
        QVERIFY(messages.shown().empty());
    }

    void whenTheToolsAreMissing_theMarkerIsWritten_soTheirMessagesComeOnce() {
        test::ProgramFolderFixture folder(test::ProgramFolderFixture::Start::First);
        makePortable(folder.path());
        const QByteArray path = qgetenv("PATH");
        // No tool can be found now, so each of the three commands fails with its own message.
        qputenv("PATH", "/nonexistent");
        test::RecordingMessages messages;
        registerComponentsOnFirstRun(folder.path(), messages);
        // PATH is restored before any check, so a failing check cannot leave later tests without
        // the tools.
        qputenv("PATH", path);
        QCOMPARE(messages.texts(), QStringList(3, u"File or command not found"_s));
        // The marker is written anyway, so the next start does not show the same three messages
        // again.
        QVERIFY(QFileInfo::exists(folder.path() + u"/data/wins.ini"_s));
    }

    // With the real desktop tools: a program folder whose path holds a space
    // and a percent sign gets a menu entry that GLib's launcher starts.
    void realTools_installAnEntryThatStartsTheProgram_fromAnyFolderName() {
        // The real tools and gio must be found, so the recording scripts come off the search path.
        // The guard puts them back even when a check returns early.
        qputenv("PATH", originalPath_);
        const auto restore =
            qScopeGuard([&] { qputenv("PATH", bin_.path().toLocal8Bit() + ':' + originalPath_); });
        QTemporaryDir dir;
        const QString program = dir.filePath(u"my 100% programs"_s);
        makePortable(program);
        QVERIFY(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/shell/resources/icon.png"),
                            program + u"/data/zorvaneseo.png"_s));
        const QString started = dir.filePath(u"started.txt"_s);
        // The program is a script that writes started.txt, so starting it through the menu entry
        // leaves a file to look for.
        writeExecutable(program + u"/zorvaneseo"_s,
                        "#!/bin/sh\necho started > '" + started.toUtf8() + "'\n");
        test::RecordingMessages messages;
        registerComponentsOnFirstRun(program, messages);
        QVERIFY(messages.shown().empty());
        QVERIFY(QFileInfo::exists(installedMenuEntry()));
        QVERIFY(QFileInfo::exists(program + u"/data/wins.ini"_s));

        QProcess launch;
        launch.start(u"gio"_s, {u"launch"_s, installedMenuEntry()});
        QVERIFY(launch.waitForFinished(20000));
        // Empty standard error means the launcher accepted the entry's Exec line as written.
        QCOMPARE(launch.readAllStandardError(), QByteArray());
        // The program may start after gio returns, so the file is polled for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 10000);
    }

    // A program folder without a library of its own (a build tree, a folder
    // the user cannot write): the marker lies in the user's state folder.
    void withoutALibraryInTheProgramFolder_theMarkerIsTheUsers() {
        QTemporaryDir program, state;
        // The user's state folder is redirected into a temporary one. The guard removes the
        // override even if a check fails.
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("XDG_STATE_HOME"); });
        test::RecordingMessages messages;
        registerComponentsOnFirstRun(program.path(), messages);
        QVERIFY(test::readFile(record_).startsWith("xdg-icon-resource"));
        // With no data/LikeWords.db in the program folder, the marker goes under the state folder
        // instead, at zorvaneseo/wins.ini.
        QCOMPARE(test::readFile(state.filePath(u"zorvaneseo/wins.ini"_s)), markerContent());
        QVERIFY(!QFileInfo::exists(program.filePath(u"data/wins.ini"_s)));
        QFile::remove(record_);
        // The second call finds that marker and starts no tool.
        registerComponentsOnFirstRun(program.path(), messages);
        QVERIFY(!QFile::exists(record_));
    }

    // Installed, the package put the menu entry and icons in place.
    void anInstalledProgram_registersNothing() {
        QTemporaryDir prefix;
        QVERIFY(QDir().mkpath(prefix.filePath(u"bin"_s)));
        QVERIFY(QDir().mkpath(prefix.filePath(u"share/zorvaneseo"_s)));
        test::RecordingMessages messages;
        // A program in prefix/bin with prefix/share/zorvaneseo beside it counts as installed.
        registerComponentsOnFirstRun(prefix.filePath(u"bin"_s), messages);
        QVERIFY(!QFile::exists(record_));
        QVERIFY(messages.shown().empty());
    }

    void marker_hasItsExactBytes() {
        const QByteArray marker = markerContent();
        // The checks pin the opening, the closing, the count of CRLF line ends and two inner
        // lines. The content begins and ends with a double quote character.
        QVERIFY(marker.startsWith("\"[General]\r\nLocale=en_us\r\n"));
        QVERIFY(marker.endsWith(";zorvaneProductLanguage\"\r\n"));
        QCOMPARE(marker.count("\r\n"), 14);
        QVERIFY(marker.contains("\r\nPSPluginPath=apd\\plugins;Plug-Ins\r\nProductKey=\r\n"));
        QVERIFY(
            marker.contains("LocaleRegistryKey=HKCU;Software\\zorvane\\Preferences;Language;HKLM;"
                            "SOFTWARE\\zorvane\\DefaultLanguage;zorvaneProductLanguage"));
    }

    void aFolderNamedLikeTheMarker_isNotSeen_andAnUnwritableMarkerIsSkippedQuietly() {
        test::ProgramFolderFixture folder(test::ProgramFolderFixture::Start::First);
        makePortable(folder.path());
        // A folder now sits at the marker's path. It must not count as the marker, so the tools
        // run, and writing the marker over it fails without a message.
        QVERIFY(QDir().mkpath(folder.path() + u"/data/wins.ini"_s));
        test::RecordingMessages messages;
        registerComponentsOnFirstRun(folder.path(), messages);
        QVERIFY(test::readFile(record_).startsWith("xdg-icon-resource"));
        QVERIFY(QFileInfo(folder.path() + u"/data/wins.ini"_s).isDir());
        QVERIFY(messages.shown().empty());
    }

    void desktopEntry_escapesTheProgramPath() {
        const QByteArray entry = desktopEntry(u"/opt/a \"b\" $c\\d/zorvaneseo"_s);
        // Two levels of escaping apply inside the double-quoted Exec value. In the file, a double
        // quote becomes \\", a dollar sign becomes \\$ and a backslash becomes four backslashes.
        QVERIFY(entry.contains("Exec=\"/opt/a \\\\\"b\\\\\" \\\\$c\\\\\\\\d/zorvaneseo\"\n"));
        QVERIFY(entry.contains("Icon=zorvaneseo\n"));
        const QByteArray odd = desktopEntry(u"/opt/100%f\nName=x/zorvaneseo"_s);
        // A percent sign is doubled so %f is not read as a field code. The line break is written
        // as the two characters \n.
        QVERIFY(odd.contains("Exec=\"/opt/100%%f\\nName=x/zorvaneseo\"\n"));
        QCOMPARE(odd.count("\nName="), 1);  // the line break stays inside the value
    }
};

QTEST_GUILESS_MAIN(TestFirstRun)
#include "TestFirstRun.moc"
