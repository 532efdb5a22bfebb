/*
 * Tests the program's start. Startup is built from an AppContext holding the program folder, a
 * message recorder, a seeded random source and an exit callback; it shows a splash window, and the
 * splash's single-shot timer later asks for the main window. StartFixture::start runs that tick at
 * once, so each test gets the main window, or null when the start ended with an exit code and a
 * message. The tests load word libraries of different contents into that window and check the
 * list, fields and switches it shows. They also check how the user's library is copied from a
 * supplied one, how an old library is carried over, and what closing the window stops. UserFolders
 * points the XDG data and state folders at temporary ones for the tests that depend on the user's
 * own library.
 */
#include "TestSupport.h"
#include "shell/EditorText.h"
#include "shell/MainWindow.h"
#include "shell/SplashWindow.h"
#include "shell/Startup.h"
#include "store/Store.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;

namespace {

// One start of the program on a program folder of the test's own.
// The user's data and state folders of a test's own; the state folder holds
// the first-start marker, so that no registration runs.
struct UserFolders {
    // Both temporary folders live as long as the struct, and the environment points at them from
    // construction until destruction.
    QTemporaryDir data, state;
    UserFolders() {
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        QDir().mkpath(state.filePath(u"zorvaneseo"_s));
        QFile marker(state.filePath(u"zorvaneseo/wins.ini"_s));
        marker.open(QIODevice::WriteOnly);
    }
    ~UserFolders() {
        qunsetenv("XDG_STATE_HOME");
        // XDG_DATA_HOME is put back to the value read before the constructor ran, while
        // XDG_STATE_HOME is removed outright.
        qputenv("XDG_DATA_HOME", original);
    }
    // Where the start is expected to put the user's own library under the temporary data folder.
    QString library() const { return data.filePath(u"zorvaneseo/LikeWords.db"_s); }
    // Declared last but still initialized before the constructor body runs, so it holds the value
    // from before the qputenv call there.
    const QByteArray original = qgetenv("XDG_DATA_HOME");
};

struct StartFixture {
    test::ProgramFolderFixture folder;
    // An empty string here makes startSplash pass folder.path() instead.
    QString programFolder;  // the fixture's folder unless set
    QStringList files;      // given on the command line
    test::RecordingMessages messages;
    // Each code passed to the exit callback, in call order; a failed start is expected to leave
    // exactly {1}.
    std::vector<int> exitCodes;
    // A fixed seed, so any random choice made during the start repeats from one run to the next.
    rewrite::SeededRandom random{1};
    // Kept in the fixture because the splash window and main window are reached through it after
    // the start.
    std::unique_ptr<Startup> startup;

    void startSplash() {
        startup = std::make_unique<Startup>(
            AppContext{programFolder.isEmpty() ? folder.path() : programFolder, &messages, &random,
                       [this](int code) { exitCodes.push_back(code); }});
        // The files are handed over before start(), so they are waiting for the window when it is
        // shown.
        startup->openWhenShown(files);
        startup->start();
    }
    // The start up to the main window, with the splash timer's tick run at once.
    MainWindow* start() {
        startSplash();
        // Calling the timer's slot directly stands in for waiting out its interval on the event
        // loop.
        startup->splash()->showMainWindowOnce();
        return startup->mainWindow();
    }
};

template <typename T>
T* control(MainWindow* window, const char* name) {
    // Finds a child by object name and stops the whole run with qFatal if it is missing, so no
    // test goes on to dereference a null control.
    auto* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

QString text(MainWindow* window, const char* field) {
    return control<QLineEdit>(window, field)->text();
}

// Reads column 0 of every model row, as display text, in row order.
QStringList listEntries(MainWindow* window) {
    QStringList out;
    const auto* list = control<QListView>(window, "List1");
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << list->model()->index(i, 0).data().toString();
    return out;
}

// The ten keyword and link fields that start empty; Text4 is not among them, and Text12, which
// holds the frequency, is checked on its own.
const QStringList kKeywordFields{u"Text1"_s, u"Text2"_s, u"Text3"_s, u"Text5"_s,  u"Text6"_s,
                                 u"Text7"_s, u"Text8"_s, u"Text9"_s, u"Text10"_s, u"Text11"_s};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void splash_comesFirst_andAsksForTheMainWindowOnce() {
        StartFixture run;
        run.folder.installSuppliedDatabase();
        run.startSplash();
        SplashWindow* splash = run.startup->splash();
        QVERIFY(splash->isVisible());
        QVERIFY(!run.startup->mainWindow());
        QVERIFY(splash->mainWindowTimer()->isActive());
        // A single shot of 100 ms, so the main window is asked for once, shortly after the splash
        // appears.
        QCOMPARE(splash->mainWindowTimer()->interval(), 100);
        QVERIFY(splash->mainWindowTimer()->isSingleShot());

        // After the direct call the timer must be stopped, so it cannot ask for a second main
        // window later.
        splash->showMainWindowOnce();
        QVERIFY(!splash->mainWindowTimer()->isActive());
        QVERIFY(!splash->isVisible());
        QVERIFY(run.startup->mainWindow()->isVisible());
    }

    // The package installs the menu entry and the icons of an installed
    // program (one whose data lies in ../share/zorvaneseo); only a program
    // folder of its own registers itself on its first start.
    void firstStart_registersWithTheDesktop_onlyWhenNotInstalled() {
        QTemporaryDir tools;
        const QString record = tools.filePath(u"record.txt"_s);
        // Fake desktop tools: each appends its own name and first argument to the record file, and
        // placing them first on PATH lets the calls be seen without touching the real desktop.
        for (const char* name : {"xdg-icon-resource", "xdg-desktop-menu"}) {
            const QString path = tools.filePath(QString::fromLatin1(name));
            test::writeFile(
                path, "#!/bin/sh\necho \"$(basename \"$0\") $1\" >> '" + record.toUtf8() + "'\n");
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", tools.path().toLocal8Bit() + ':' + path);
        // PATH is restored on every way out of the test, including a failed check that returns
        // early.
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        for (const bool installed : {true, false}) {
            QTemporaryDir root;
            const QString bin = root.filePath(u"bin"_s);
            QVERIFY(QDir().mkpath(bin + u"/data"_s));
            if (installed)
                QVERIFY(QDir().mkpath(root.filePath(u"share/zorvaneseo"_s)));
            else  // a portable folder, its library and marker in data/
                test::writeFile(bin + u"/data/LikeWords.db"_s, {});
            QFile::remove(record);
            test::RecordingMessages messages;
            // Registration happens while the splash is constructed, so the record can be checked
            // straight after; the callback does nothing.
            SplashWindow splash(bin, messages, [] {});
            QVERIFY(messages.shown().empty());
            if (installed) {
                // An installed program runs neither tool and writes no marker into its data
                // folder.
                QVERIFY(!QFile::exists(record));
                QVERIFY(!QFile::exists(bin + u"/data/wins.ini"_s));
            } else {
                // A portable folder installs the icon, then the menu entry, then refreshes the
                // menu, in exactly that order.
                QCOMPARE(test::readFile(record), QByteArray("xdg-icon-resource install\n"
                                                            "xdg-desktop-menu install\n"
                                                            "xdg-desktop-menu forceupdate\n"));
            }
        }
    }

    void suppliedDatabase_fillsTheMainWindow() {
        StartFixture run;
        run.folder.installSuppliedDatabase();
        MainWindow* window = run.start();
        QVERIFY(window);
        QVERIFY(run.messages.shown().empty());
        QVERIFY(run.exitCodes.empty());

        const QStringList entries = listEntries(window);
        // The supplied library holds 16 pairs, and Label10 shows the same count as text.
        QCOMPARE(entries.size(), 16);
        QCOMPARE(entries.first(), u"面对 面临"_s);
        QCOMPARE(entries[4], u"起点 出发点"_s);
        QCOMPARE(entries.last(), u"微笑 浅笑"_s);
        QCOMPARE(control<QLabel>(window, "Label10")->text(), u"16"_s);
        for (const QString& field : kKeywordFields)
            QCOMPARE(window->findChild<QLineEdit*>(field)->text(), QString());
        // With the supplied key rows, Text12 shows 20.
        QCOMPARE(text(window, "Text12"), u"20"_s);
        for (const char* box : {"Check1", "Check2", "Check3"})
            QVERIFY(!control<QCheckBox>(window, box)->isChecked());

        const auto* source = control<QPlainTextEdit>(window, "RichTextBox1");
        QCOMPARE(source->pos(), QPoint(12, 24));  // Left 177, Top 360 twips
        QVERIFY(source->isVisible());
        QVERIFY(editorText(source).startsWith(u"面对挫折时，"_s));
        QVERIFY(control<QPushButton>(window, "Command2")->isEnabled());
        QCOMPARE(control<QPushButton>(window, "Command2")->text(), u"生成伪原创"_s);
        QCOMPARE(control<QPushButton>(window, "Command1")->text(), u"HTML"_s);
        QVERIFY(window->store());
    }

    void emptyWordLibrary_givesAnEmptyListAndZero() {
        StartFixture run;
        run.folder.createDatabase();
        MainWindow* window = run.start();
        QVERIFY(listEntries(window).isEmpty());
        QCOMPARE(control<QLabel>(window, "Label10")->text(), u"0"_s);
    }

    void wordListEntries_areBuiltFromTrimmedFields() {
        StartFixture run;
        // Each row tests one trimming case: '  面对  ' and '面临' give "面对 面临"; two empty fields give
        // a single space; ' x y ' trims to "x y" with its inner space kept; 'it''s' is SQL's
        // doubled quote for it's.
        run.folder.createDatabase({u"INSERT INTO contents VALUES ('  面对  ', '面临')"_s,
                                   u"INSERT INTO contents VALUES ('', '')"_s,
                                   u"INSERT INTO contents VALUES ('it''s', ' x y ')"_s});
        MainWindow* window = run.start();
        QCOMPARE(listEntries(window), QStringList({u"面对 面临"_s, u" "_s, u"it's x y"_s}));
        QCOMPARE(control<QLabel>(window, "Label10")->text(), u"3"_s);
    }

    void keyRows1And3_fillOnlyTheirFields_andId6ChangesNothing() {
        StartFixture run;
        // The rows are inserted out of id order. Id 1 fills Text1, Text2 and Text12 from its ppv
        // of 7.5. Id 3 fills Text6 and Text7, with its keyword trimmed. Id 6 fills nothing, and
        // its ppv of 99 never reaches Text12.
        run.folder.createDatabase({
            u"INSERT INTO \"key\" VALUES (3, ' 站长 ', 'http://c.example/', NULL)"_s,
            u"INSERT INTO \"key\" VALUES (6, 'six', 'http://six.example/', 99)"_s,
            u"INSERT INTO \"key\" VALUES (1, 'SEO', 'http://a.example/', 7.5)"_s,
        });
        MainWindow* window = run.start();
        QCOMPARE(text(window, "Text1"), u"SEO"_s);
        QCOMPARE(text(window, "Text2"), u"http://a.example/"_s);
        QCOMPARE(text(window, "Text12"), u"7.5"_s);
        QCOMPARE(text(window, "Text6"), u"站长"_s);
        QCOMPARE(text(window, "Text7"), u"http://c.example/"_s);
        for (const char* untouched : {"Text3", "Text5", "Text8", "Text9", "Text10", "Text11"})
            QCOMPARE(text(window, untouched), QString());
    }

    void nullPpv_leavesTheFrequencyAt20() {
        StartFixture run;
        run.folder.createDatabase({u"INSERT INTO \"key\" VALUES (1, 'k', 'l', NULL)"_s});
        MainWindow* window = run.start();
        QCOMPARE(text(window, "Text1"), u"k"_s);
        QCOMPARE(text(window, "Text12"), u"20"_s);
    }

    void switches_areOnOnlyForNum1() {
        StartFixture run;
        // num 2 leaves Check1 off, 1 turns Check2 on, and NULL leaves Check3 off, so only exactly
        // 1 switches a box on.
        run.folder.createDatabase({u"INSERT INTO seting VALUES (1, 2), (2, 1), (3, NULL)"_s});
        MainWindow* window = run.start();
        QVERIFY(!control<QCheckBox>(window, "Check1")->isChecked());
        QVERIFY(control<QCheckBox>(window, "Check2")->isChecked());
        QVERIFY(!control<QCheckBox>(window, "Check3")->isChecked());
    }

    void missingSettingsTables_areSkipped_andTheLoadGoesOn() {
        StartFixture run;
        // With both settings tables dropped, the start must neither stop nor show a message, and
        // must still count the one word pair.
        run.folder.createDatabase({u"DROP TABLE \"key\""_s, u"DROP TABLE seting"_s,
                                   u"INSERT INTO contents VALUES ('a', 'b')"_s});
        MainWindow* window = run.start();
        QVERIFY(window && window->isVisible());
        QVERIFY(run.messages.shown().empty());
        QCOMPARE(text(window, "Text12"), u"20"_s);
        QCOMPARE(control<QLabel>(window, "Label10")->text(), u"1"_s);
        // The editor is still placed, showing the window was built to the end.
        QCOMPARE(control<QPlainTextEdit>(window, "RichTextBox1")->x(), 12);
    }

    void anOlderLibrary_isUpgradedAtStart() {
        StartFixture run;
        run.folder.createDatabase({u"INSERT INTO contents VALUES ('a', 'b')"_s});
        QVERIFY(run.start());
        QVERIFY(run.messages.shown().empty());
        // Reopening the file from disk shows that the start wrote the upgrade to it, not only to
        // its own connection.
        QCOMPARE(store::Store::open(run.folder.databasePath())->schemaVersion(),
                 store::kSchemaVersion);
    }

    void unusableDatabase_endsTheStartWithAMessage_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        // Each row gives the setup and a piece of text the error must contain; a setup other than
        // "garbage" is run as SQL on a fresh library.
        QTest::newRow("garbage file") << u"garbage"_s << u"不是 SQLite 数据库"_s;
        QTest::newRow("no contents table") << u"DROP TABLE contents"_s << u"缺少数据表 contents"_s;
        QTest::newRow("no contentkey column")
            << u"DROP TABLE contents; CREATE TABLE contents (ConText TEXT)"_s
            << u"缺少列 contentkey"_s;
        // A user_version of 3 is above the version 2 that an upgrade produces, as TestStore
        // checks.
        QTest::newRow("a newer version") << u"PRAGMA user_version = 3"_s << u"更新版本"_s;
    }
    void unusableDatabase_endsTheStartWithAMessage() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        StartFixture run;
        if (setup == u"garbage")
            run.folder.writeDatabaseBytes(QByteArray(3000, '\x7f'));
        else if (setup != u"missing")
            run.folder.createDatabase({setup});
        // The bytes are taken before the start, to show that a refused library is left unchanged.
        const QByteArray before = run.folder.databaseBytes();

        QVERIFY(!run.start());
        // A failed start exits once with code 1 and shows exactly one critical message naming both
        // the file and the reason.
        QCOMPARE(run.exitCodes, std::vector<int>{1});
        QCOMPARE(run.messages.shown().size(), size_t(1));
        const auto& shown = run.messages.shown().front();
        QCOMPARE(shown.title, u"错误"_s);
        QCOMPARE(shown.icon, MessageIcon::Critical);
        QVERIFY2(shown.text.contains(run.folder.databasePath()), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
        QCOMPARE(run.folder.databaseBytes(), before);
        QCOMPARE(QFile::exists(run.folder.databasePath()), setup != u"missing");
    }

    // A program folder without a library of its own (a build tree, an
    // installed program): the user's own library, made from the supplied one
    // on the first start and never written over by a later one.
    void withoutALibraryInTheProgramFolder_theUsersOwnIsMadeFromTheSuppliedOne_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("a build tree") << false;
        QTest::newRow("installed, ../share/zorvaneseo") << true;
    }
    void withoutALibraryInTheProgramFolder_theUsersOwnIsMadeFromTheSuppliedOne() {
        QFETCH(bool, installed);
        UserFolders user;
        StartFixture run;
        // Removing the fixture's library leaves the program folder without one of its own.
        QFile::remove(run.folder.databasePath());
        QTemporaryDir prefix;
        // Installed: the program lives in prefix/bin and the supplied library in
        // prefix/share/zorvaneseo. Build tree: the fixture's folder, with the library in its
        // supplied subfolder.
        const QString program = installed ? prefix.filePath(u"bin"_s) : run.folder.path();
        const QString supplied = installed ? prefix.filePath(u"share/zorvaneseo/LikeWords.db"_s)
                                           : program + u"/supplied/LikeWords.db"_s;
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(QFileInfo(supplied).path()));
        // ZV_SUPPLIED_DB gives the path of the supplied library used as the source of the copy.
        QVERIFY(QFile::copy(QStringLiteral(ZV_SUPPLIED_DB), supplied));
        run.programFolder = program;
        MainWindow* window = run.start();
        QVERIFY2(window, qPrintable(run.messages.texts().join(u'\n')));
        QCOMPARE(listEntries(window).size(), 16);  // the supplied pairs
        // The user's library is a byte-for-byte copy of the supplied one, and nothing is written
        // into the program folder's data subfolder.
        QCOMPARE(test::readFile(user.library()), test::readFile(supplied));
        QVERIFY(!QFileInfo::exists(program + u"/data/LikeWords.db"_s));

        // Adding a protected word changes the user's library, so a second start that copied over
        // it again would be caught by the byte comparison below.
        store::Store::open(user.library())->addProtectedWords({u"品牌"_s});
        const QByteArray changed = test::readFile(user.library());
        StartFixture again;
        again.programFolder = program;
        QVERIFY(again.start());
        QCOMPARE(test::readFile(user.library()), changed);
    }

    void withoutTheSuppliedLibrary_theStartNamesIt() {
        UserFolders user;
        StartFixture run;
        // With neither a library in the program folder nor a supplied one, the start must fail,
        // name the supplied path it looked for, and create no user library.
        QFile::remove(run.folder.databasePath());
        QVERIFY(!run.start());
        QCOMPARE(run.exitCodes, std::vector<int>{1});
        const QString text = run.messages.shown().front().text;
        QVERIFY2(text.contains(run.folder.path() + u"/supplied/LikeWords.db"_s), qPrintable(text));
        QVERIFY2(text.contains(u"请重新安装本程序"_s), qPrintable(text));
        QVERIFY(!QFileInfo::exists(user.library()));
    }

    // File names given to the window: one article opens in the source
    // editor; several files, or a folder, go to the batch dialog. A later
    // start's files are opened the same way.
    void givenFiles_openAsArticleOrBatch() {
        StartFixture run;
        run.folder.installSuppliedDatabase();
        QTemporaryDir dir;
        const QString article = dir.filePath(u"a.txt"_s);
        test::writeFile(article, u"面对挫折"_s.toUtf8());
        test::writeFile(dir.filePath(u"site/b.txt"_s), "b");
        run.files = {article};
        MainWindow* window = run.start();
        QVERIFY(window);
        QCOMPARE(shell::editorText(control<QPlainTextEdit>(window, "RichTextBox1")), u"面对挫折"_s);
        QVERIFY(!window->findChild<QWidget*>(u"batchDialog"_s));

        // activate stands for a later start's files; a folder opens the batch dialog with exactly
        // one input entry.
        run.startup->activate({dir.filePath(u"site"_s)});
        auto* inputs = window->findChild<QListWidget*>(u"inputs"_s);
        QVERIFY(inputs && inputs->window()->isVisible());
        QCOMPARE(inputs->count(), 1);
        QVERIFY(inputs->item(0)->text().contains(u"site"_s));
    }

    void anOldLibraryFoundAtStart_isCarriedOverOnYes() {
        StartFixture run;
        // An old library sits where the new one is expected, and the queued Yes answers the
        // question about carrying it over.
        QVERIFY(QFile::copy(test::legacyDataFile("edge-password.mdb"), run.folder.databasePath()));
        const QByteArray old = run.folder.databaseBytes();
        run.messages.queueAnswer(Answer::Yes);
        MainWindow* window = run.start();
        QVERIFY(window);
        QVERIFY(run.exitCodes.empty());
        QCOMPARE(listEntries(window).size(), 27);
        QCOMPARE(text(window, "Text1"), u"伪原创"_s);
        // The old file is kept beside the new one under a ".jet" suffix, byte for byte, and the
        // last message names it and the 27 entries carried over.
        QFile kept(run.folder.databasePath() + u".jet"_s);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), old);
        QVERIFY(run.messages.texts().last().contains(u"LikeWords.db.jet"_s));
        QVERIFY(run.messages.texts().last().contains(u"旧词库的 27 个词条"_s));
    }

    void anOldLibraryFoundAtStart_isLeftAloneOnNo_andTheStartStops() {
        StartFixture run;
        QVERIFY(QFile::copy(test::legacyDataFile("edge-password.mdb"), run.folder.databasePath()));
        const QByteArray old = run.folder.databaseBytes();
        // Answering No ends the start with exit code 1; the first message asked about the old
        // library, and the last is an error.
        run.messages.queueAnswer(Answer::No);
        QVERIFY(!run.start());
        QCOMPARE(run.exitCodes, std::vector<int>{1});
        QVERIFY(run.messages.texts().first().contains(u"旧版程序的词库"_s));
        QCOMPARE(run.messages.shown().back().title, u"错误"_s);
        // Said as what it is, with the ways to carry it over later.
        const QString said = run.messages.texts().last();
        for (const QString& part :
             {run.folder.databasePath(), u"保持原样，没有改动"_s,
              u"右键菜单中选择“转换旧版词库…”"_s, u"zorvaneseo-cli library migrate"_s})
            QVERIFY2(said.contains(part), qPrintable(said));
        // The file is described as an old library, not as a file that is not a SQLite database.
        QVERIFY2(!said.contains(u"不是 SQLite 数据库"_s), qPrintable(said));
        // The old file's bytes are unchanged, and no ".jet" copy is made.
        QCOMPARE(run.folder.databaseBytes(), old);
        QVERIFY(!QFile::exists(run.folder.databasePath() + u".jet"_s));
    }

    void closingTheMainWindow_stopsEveryTimerAndClosesTheDatabase() {
        StartFixture run;
        run.folder.installSuppliedDatabase();
        QPointer<MainWindow> window = run.start();
        std::vector<QTimer*> timers;
        // The window's seven timers are found by their names, Timer1 to Timer7.
        for (int n = 1; n <= 7; ++n)
            timers.push_back(control<QTimer>(window, qPrintable(u"Timer%1"_s.arg(n))));
        // Index 4 is Timer5, started so that closing has a running timer to stop.
        timers[4]->start();  // a slide in progress
        // The splash window, were it still there, closes with the main window.
        run.startup->splash()->show();

        QVERIFY(window->close());
        for (QTimer* timer : timers)
            QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
        // After closing, the window holds no store any more.
        QVERIFY(!window->store());
        QVERIFY(!run.startup->splash()->isVisible());
        QTRY_VERIFY(window.isNull());  // destroyed once control returns to the event loop
    }
};

QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
