// The contract of zorvaneseo-cli, run as a separate process.
#include "ForgedImage.h"
#include "TestSupport.h"
#include "settings/Preferences.h"

#include <SQLiteCpp/Database.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace zv;
using namespace Qt::StringLiterals;

namespace {

using test::gbk;
using test::readFile;
using test::utf16WithBom;
using test::writeFile;

// Standard output is kept as raw bytes, so tests can check exact encodings and line breaks.
// Standard error is decoded as UTF-8 for text searches.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Writes input to standard input and closes it, so a program reading to the end stops instead of
// waiting. A run still going after 60 s ends the whole test process through qFatal, not just one
// test.
Run runProgram(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("zorvaneseo-cli did not finish");
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

// Runs the built program, whose path the build supplies as the ZV_CLI string literal.
Run cli(const QStringList& arguments, const QByteArray& input = {}) {
    return runProgram(QStringLiteral(ZV_CLI), arguments, input);
}

// The demo word pairs 面对 -> 面临 ... with the chain 终点 -> 起点 -> 出发点
// in the order that makes the two modes differ.
const QStringList kChainRows{
    u"INSERT INTO contents VALUES ('终点','起点'), ('起点','出发点'), ('面对','面临')"_s,
    u"INSERT INTO \"key\" VALUES (1,'','',20),(2,'','',NULL),(3,'','',NULL),(4,'','',NULL),"
    u"(5,'','',NULL)"_s,
    u"INSERT INTO seting VALUES (1,0),(2,0),(3,0)"_s};

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

// Runs zorvaneseo-cli as a user who owns none of the test's files (nobody,
// when the tests run as root), from a copy that user can reach.
class OtherUser {
public:
    // Copies the program into a private temporary folder. The folder and the copy are opened to
    // others for reading and entering, but not writing; the group gets nothing.
    OtherUser() {
        copy_ = dir_.filePath(u"zorvaneseo-cli"_s);
        QFile::copy(QStringLiteral(ZV_CLI), copy_);
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(
            copy_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    }
    // As root, setpriv drops to uid and gid 65534 with no supplementary groups before running the
    // copy. Otherwise the copy runs as the current user.
    Run cli(const QStringList& arguments, const QByteArray& input = {}) const {
        if (::geteuid() == 0)
            return runProgram(
                u"setpriv"_s,
                QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, copy_} +
                    arguments,
                input);
        return runProgram(copy_, arguments, input);
    }

private:
    // Owns the folder holding the copy, so the copy lasts as long as this object and one OtherUser
    // can run several times.
    QTemporaryDir dir_;
    QString copy_;
};

// A folder others may read and enter but not write, as a user's folder of
// shared files.
void makeReadOnlyForOthers(const QString& path) {
    // The owner keeps read, write and enter. Others may read and enter. The group bits are all
    // cleared.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
}

}  // namespace

// Runs the command-line program end to end. Each test gets a fresh program folder whose library is
// seeded with kChainRows. It then checks the exit status, the bytes on standard output, the
// messages on standard error and the files left behind.
class TestCommandLine : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolderFixture> folder_;
    QString db_;

    // Builds "rewrite --db <library> ...", so every run uses this test's library and never a
    // default one.
    QStringList rewrite(QStringList options) {
        return QStringList{u"rewrite"_s, u"--db"_s, db_} + options;
    }

private slots:
    // The fixture is rebuilt before each test, so one test's database edits never carry into the
    // next.
    void init() {
        folder_ = std::make_unique<test::ProgramFolderFixture>();
        folder_->createDatabase(kChainRows);
        db_ = folder_->databasePath();
    }

    // The first output line must be exactly the name, a space, the version and a newline. The help
    // must open with the rewrite usage.
    void helpAndVersion() {
        const Run version = cli({u"--version"_s});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith("zorvaneseo-cli 2.1.0\n"));
        QVERIFY(QString::fromUtf8(version.out).contains(u"版权所有"_s));
        const Run help = cli({u"--help"_s});
        QCOMPARE(help.status, 0);
        QVERIFY(QString::fromUtf8(help.out).startsWith(u"用法：zorvaneseo-cli rewrite"_s));
    }

    // A usage error is three lines on standard error: what is wrong, the
    // usage of the command it was given to, and the help to read.
    void usageErrors_exitWith2_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command");  // whose usage and help the error points to
        // An empty command column means the error is about the top-level invocation, so the usage
        // and help lines name no command.
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("unknown command") << QStringList{u"convert"_s} << QString();
        QTest::newRow("unknown option") << QStringList{u"rewrite"_s, u"--fast"_s} << u"rewrite"_s;
        QTest::newRow("bad view") << QStringList{u"rewrite"_s, u"--view"_s, u"pdf"_s}
                                  << u"rewrite"_s;
        QTest::newRow("bad encoding")
            << QStringList{u"rewrite"_s, u"--encoding"_s, u"shift_jis"_s} << u"rewrite"_s;
        QTest::newRow("bad seed") << QStringList{u"rewrite"_s, u"--seed"_s, u"x"_s} << u"rewrite"_s;
        QTest::newRow("missing value") << QStringList{u"rewrite"_s, u"--db"_s} << u"rewrite"_s;
        QTest::newRow("empty value")
            << QStringList{u"rewrite"_s, u"--db"_s, QString()} << u"rewrite"_s;
        QTest::newRow("two files without a folder")
            << QStringList{u"rewrite"_s, u"a"_s, u"b"_s} << u"rewrite"_s;
        QTest::newRow("a folder without files")
            << QStringList{u"rewrite"_s, u"--output-dir"_s, u"d"_s} << u"rewrite"_s;
        QTest::newRow("library alone") << QStringList{u"library"_s} << u"library"_s;
        QTest::newRow("unknown library command")
            << QStringList{u"library"_s, u"sort"_s} << u"library"_s;
        QTest::newRow("import without a file")
            << QStringList{u"library"_s, u"import"_s} << u"library import"_s;
        QTest::newRow("stats with a file")
            << QStringList{u"library"_s, u"stats"_s, u"x"_s} << u"library stats"_s;
        QTest::newRow("unknown separator")
            << QStringList{u"library"_s, u"import"_s, u"f"_s, u"--separator"_s, u"|"_s}
            << u"library import"_s;
        QTest::newRow("an import option on export")
            << QStringList{u"library"_s, u"export"_s, u"f"_s, u"--dry-run"_s}
            << u"library export"_s;
        // big5 is accepted for reading but refused as an export encoding.
        QTest::newRow("gbk is not a word list's only encoding, big5 is read but not written")
            << QStringList{u"library"_s, u"export"_s, u"f"_s, u"--encoding"_s, u"big5"_s}
            << u"library export"_s;
        // A report may not share standard output with the rewritten article. This holds whether
        // the article goes there by default or through -o -.
        QTest::newRow("a report on standard output beside the article")
            << QStringList{u"rewrite"_s, u"--report"_s, u"-"_s, u"a.txt"_s} << u"rewrite"_s;
        QTest::newRow("a report on standard output beside the article, told with -o -")
            << QStringList{u"rewrite"_s, u"--report=-"_s, u"-o"_s, u"-"_s, u"a.txt"_s}
            << u"rewrite"_s;
        QTest::newRow("spans without a report")
            << QStringList{u"rewrite"_s, u"--report-spans"_s} << u"rewrite"_s;
        QTest::newRow("protect alone") << QStringList{u"protect"_s} << u"protect"_s;
        QTest::newRow("protect add without a word")
            << QStringList{u"protect"_s, u"add"_s} << u"protect add"_s;
        QTest::newRow("protect list with a word")
            << QStringList{u"protect"_s, u"list"_s, u"x"_s} << u"protect list"_s;
        // A switch such as --recursive takes no value, not even in the "=" form.
        QTest::newRow("a switch given a value")
            << QStringList{u"rewrite"_s, u"--recursive=yes"_s} << u"rewrite"_s;
        QTest::newRow("a short option without its value")
            << QStringList{u"rewrite"_s, u"a.txt"_s, u"-d"_s} << u"rewrite"_s;
        QTest::newRow("an unknown short option")
            << QStringList{u"rewrite"_s, u"-x"_s} << u"rewrite"_s;
        // -j0 is the short option with its value attached, and 0 is refused as out of range.
        QTest::newRow("jobs out of range, short")
            << QStringList{u"rewrite"_s, u"-j0"_s, u"-d"_s, u"out"_s, u"a.txt"_s} << u"rewrite"_s;
        QTest::newRow("one article's file beside a batch")
            << QStringList{u"rewrite"_s, u"-o"_s, u"x.txt"_s, u"-d"_s, u"out"_s, u"a.txt"_s}
            << u"rewrite"_s;
        QTest::newRow("standard input in a batch")
            << QStringList{u"rewrite"_s, u"-d"_s, u"out"_s, u"a.txt"_s, u"-"_s} << u"rewrite"_s;
        QTest::newRow("an old library from standard input")
            << QStringList{u"library"_s, u"migrate"_s, u"-"_s} << u"library migrate"_s;
        QTest::newRow("an option of another command")
            << QStringList{u"protect"_s, u"list"_s, u"--view"_s, u"html"_s} << u"protect list"_s;
        // Options belong after their command; before it they are a top-level error.
        QTest::newRow("an option before its command")
            << QStringList{u"--seed"_s, u"3"_s, u"rewrite"_s} << QString();
        // The word rewrite is taken as an argument of protect list, which takes none, not as a new
        // command.
        QTest::newRow("a second command is an argument")
            << QStringList{u"protect"_s, u"list"_s, u"rewrite"_s} << u"protect list"_s;
        QTest::newRow("an argument after -- to a command that takes none")
            << QStringList{u"library"_s, u"stats"_s, u"--"_s, u"x"_s} << u"library stats"_s;
    }
    void usageErrors_exitWith2() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        const Run run = cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains(u"用法："_s));
        // trimmed drops the final newline, so a three-line message splits into exactly three
        // parts.
        const QStringList lines = run.err.trimmed().split(u'\n');
        QVERIFY2(lines.size() == 3, qPrintable(run.err));
        const QString invocation =
            u"zorvaneseo-cli"_s + (command.isEmpty() ? u""_s : u' ' + command);
        QVERIFY2(lines[0].startsWith(u"zorvaneseo-cli: "_s), qPrintable(run.err));
        QVERIFY2(lines[1].startsWith(u"用法："_s + invocation + u' '), qPrintable(run.err));
        QCOMPARE(lines[2], u"用 "_s + invocation + u" --help 查看用法"_s);
        // The parser's own words never reach the user.
        for (const QString& english : {u"required"_s, u"xpected"_s, u"rgument"_s, u"flag"_s,
                                       u"missing"_s, u"Run with"_s, u"should"_s})
            QVERIFY2(!run.err.contains(english, Qt::CaseInsensitive), qPrintable(run.err));
    }

    // A number out of range says which numbers would do.
    void numberOutOfRange_namesTheRange() {
        // The value 0 is below the lower bound. The message names both bounds and the value it
        // rejected.
        const Run run = cli({u"rewrite"_s, u"--max-input-mb=0"_s});
        QCOMPARE(run.status, 2);
        QVERIFY2(
            run.err.startsWith(
                u"zorvaneseo-cli: --max-input-mb 需要 1 到 1073741824 之间的整数，不能是 0\n"_s),
            qPrintable(run.err));
    }

    // Help on every command, however asked for: standard output, status 0,
    // the command's own usage first, and help wins over a wrong option.
    void help_onEveryCommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");  // how the help begins
        // Top-level -h and --help open with the rewrite usage line.
        const QString all = u"用法：zorvaneseo-cli rewrite [选项] [文件...]\n"_s;
        QTest::newRow("-h") << QStringList{u"-h"_s} << all;
        QTest::newRow("--help") << QStringList{u"--help"_s} << all;
        // A single command's usage ends in a blank line. A group's (library, protect) ends after
        // one newline, matching only the first usage line of its help.
        const struct {
            const char* name;
            QStringList command;
            QString usage;
        } commands[] = {
            {"rewrite", {u"rewrite"_s}, u"rewrite [选项] [文件...]\n\n"_s},
            {"library", {u"library"_s}, u"library import [选项] 文件\n"_s},
            {"library import", {u"library"_s, u"import"_s}, u"library import [选项] 文件\n\n"_s},
            {"library export", {u"library"_s, u"export"_s}, u"library export [选项] 文件\n\n"_s},
            {"library migrate",
             {u"library"_s, u"migrate"_s},
             u"library migrate [选项] 旧词库.db\n\n"_s},
            {"library stats", {u"library"_s, u"stats"_s}, u"library stats [选项]\n\n"_s},
            {"protect", {u"protect"_s}, u"protect list [选项]\n"_s},
            {"protect list", {u"protect"_s, u"list"_s}, u"protect list [选项]\n\n"_s},
            {"protect add", {u"protect"_s, u"add"_s}, u"protect add [选项] 词...\n\n"_s},
            {"protect remove", {u"protect"_s, u"remove"_s}, u"protect remove [选项] 词...\n\n"_s},
            {"protect import", {u"protect"_s, u"import"_s}, u"protect import [选项] 文件\n\n"_s},
        };
        // Two rows per command, with -h or --help after it. 11 commands give 22 rows, 27 in all
        // with the two top-level and three mixed rows.
        for (const auto& c : commands) {
            const QString usage = u"用法：zorvaneseo-cli "_s + c.usage;
            QTest::addRow("%s -h", c.name) << c.command + QStringList{u"-h"_s} << usage;
            QTest::addRow("%s --help", c.name) << c.command + QStringList{u"--help"_s} << usage;
        }
        // --help between a group and its subcommand still gives the subcommand's help.
        QTest::newRow("help before its command")
            << QStringList{u"library"_s, u"--help"_s, u"import"_s}
            << u"用法：zorvaneseo-cli library import [选项] 文件\n\n"_s;
        // Help wins over the errors beside it: status 0 and nothing on standard error.
        QTest::newRow("help beside an unknown option")
            << QStringList{u"rewrite"_s, u"--fast"_s, u"--help"_s}
            << u"用法：zorvaneseo-cli rewrite [选项]"_s;
        QTest::newRow("help beside a wrong value")
            << QStringList{u"rewrite"_s, u"--view=pdf"_s, u"-h"_s}
            << u"用法：zorvaneseo-cli rewrite [选项]"_s;
    }
    // Every help text also lists the shared --db and -q options and ends with the line of exit
    // statuses 0, 1 and 2.
    void help_onEveryCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        const Run run = cli(arguments);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        const QString help = QString::fromUtf8(run.out);
        QVERIFY2(help.startsWith(usage), qPrintable(help));
        QVERIFY2(help.contains(u"--db 路径"_s) && help.contains(u"-q, --quiet"_s) &&
                     help.endsWith(u"退出状态：0 成功，1 失败，2 用法错误。\n"_s),
                 qPrintable(help));
    }

    // The forms an option may take, each row the rewrite of its input on
    // standard output: "=", short forms, "-" for standard input, "--", and
    // the last of two switches winning.
    void optionForms_data() {
        QTest::addColumn<QStringList>("arguments");  // after rewrite; <db> stands for the library
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // Uses the pairs 面对→面临 and 终点→起点 from kChainRows.
        const QString article = u"面对终点"_s, rewritten = u"面临起点"_s;
        QTest::newRow("--db=") << QStringList{u"--db=<db>"_s} << article << rewritten;
        QTest::newRow("--view=html") << QStringList{u"--db"_s, u"<db>"_s, u"--view=html"_s}
                                     << u"面对 x\n"_s << u"面临&nbsp;x<br>"_s;
        QTest::newRow("--encoding=utf-8")
            << QStringList{u"--db"_s, u"<db>"_s, u"--encoding=utf-8"_s} << article << rewritten;
        QTest::newRow("- for standard input")
            << QStringList{u"--db"_s, u"<db>"_s, u"-"_s} << article << rewritten;
        QTest::newRow("-o - for standard output")
            << QStringList{u"-o"_s, u"-"_s, u"--db"_s, u"<db>"_s} << article << rewritten;
        QTest::newRow("--output=- and -")
            << QStringList{u"--output=-"_s, u"--db"_s, u"<db>"_s, u"-"_s} << article << rewritten;
        QTest::newRow("- after --")
            << QStringList{u"--db"_s, u"<db>"_s, u"--"_s, u"-"_s} << article << rewritten;
        QTest::newRow("-q changes nothing on standard output")
            << QStringList{u"-q"_s, u"--db"_s, u"<db>"_s} << article << rewritten;
        // With 终点，起点 per clause, each clause is rewritten on its own, so the second clause's 起点
        // goes on to 出发点. Over the whole text it stays 起点. Only the last of the two switches
        // decides.
        QTest::newRow("the last switch wins: per clause")
            << QStringList{u"--db"_s, u"<db>"_s, u"--whole-text"_s, u"--per-clause"_s}
            << u"终点，起点"_s << u"起点，出发点"_s;
        QTest::newRow("the last switch wins: whole text")
            << QStringList{u"--db"_s, u"<db>"_s, u"--per-clause"_s, u"--whole-text"_s}
            << u"终点，起点"_s << u"起点，起点"_s;
        QTest::newRow("the last value wins")
            << QStringList{u"--db"_s, u"<db>"_s, u"--view"_s, u"html"_s, u"--view=text"_s}
            << u"面对 x\n"_s << u"面临 x\n"_s;
    }
    void optionForms() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, input);
        QFETCH(QString, output);
        // <db> in any argument, --db=<db> included, becomes this test's library path.
        arguments.replaceInStrings(u"<db>"_s, db_);
        const Run run = cli(QStringList{u"rewrite"_s} + arguments, utf8(input));
        // Standard error is compared first, so a failing run shows its message.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.out), output);
    }

    // Short forms and "=" in a batch: -d, -r, -j, -q, --output-dir=.
    void batch_takesShortForms_data() {
        QTest::addColumn<QStringList>("options");  // <out> stands for the output folder
        // A clustered -rq, an attached -j1 and a -d with its value separate.
        QTest::newRow("-rq -j1 -d") << QStringList{u"-rq"_s, u"-j1"_s, u"-d"_s, u"<out>"_s};
        QTest::newRow("-r -j 2 --output-dir=")
            << QStringList{u"-r"_s, u"-j"_s, u"2"_s, u"--output-dir=<out>"_s};
        QTest::newRow("--jobs= -dFOLDER")
            << QStringList{u"--recursive"_s, u"--jobs=1"_s, u"-d<out>"_s};
    }
    void batch_takesShortForms() {
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        writeFile(dir.filePath(u"site/news/a.txt"_s), utf8(u"面对"_s));
        const QString out = dir.filePath(u"out"_s);
        options.replaceInStrings(u"<out>"_s, out);
        // The folder is passed last. Its relative path news/a.txt must be kept below the output
        // folder.
        const Run run = cli(rewrite(options + QStringList{dir.filePath(u"site"_s)}));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(readFile(out + u"/news/a.txt"_s), utf8(u"面临"_s));
    }

    // -o: one article's result whole in a file, never over the article or
    // the library; standard output is then free for the report.
    void oneArticle_toAFile() {
        QTemporaryDir dir;
        const QString a = dir.filePath(u"a.txt"_s), out = dir.filePath(u"out.txt"_s);
        writeFile(a, utf8(u"面对终点"_s));
        // With -o the rewrite goes only to the file, leaving standard output empty.
        Run run = cli(rewrite({u"-o"_s, out, a}));
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(readFile(out), utf8(u"面临起点"_s));

        // No file is named, so the article comes from standard input. --report - prints the report
        // as a JSON array on the now free standard output, and its first entry names the -o file
        // as output.
        run = cli(rewrite({u"--output="_s + out, u"--report"_s, u"-"_s}), utf8(u"起点"_s));
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(out), utf8(u"出发点"_s));
        const QJsonObject report = QJsonDocument::fromJson(run.out).array()[0].toObject();
        QCOMPARE(report[u"output"_s].toString(), out);

        // -o naming the article or the library must fail with status 1 before writing, so both
        // stay byte-identical.
        const QByteArray library = readFile(db_);
        for (const QString& target : {a, db_}) {
            run = cli(rewrite({u"-o"_s, target, a}));
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(u"没有写入任何文件"_s), qPrintable(run.err));
        }
        QCOMPARE(readFile(a), utf8(u"面对终点"_s));
        QCOMPARE(readFile(db_), library);
    }

    // -q keeps notes off standard error; errors still show.
    void quiet_keepsNotesButNotErrors() {
        const auto protect = [this](const QStringList& arguments) {
            return cli(QStringList{u"protect"_s} + arguments + QStringList{u"--db"_s, db_});
        };
        // Without -q, removing a word that is not protected prints a note on standard error.
        QVERIFY(protect({u"remove"_s, u"没有"_s}).err.contains(u"本来就不是保护词"_s));
        const Run quiet = protect({u"remove"_s, u"-q"_s, u"没有"_s});
        QCOMPARE(quiet.status, 0);
        QCOMPARE(quiet.err, QString());
        // A missing input is an error, so even with --quiet it is shown and the file is named.
        const Run failed = cli(rewrite({u"--quiet"_s, folder_->path() + u"/none.txt"_s}));
        QCOMPARE(failed.status, 1);
        QVERIFY2(failed.err.contains(u"none.txt"_s), qPrintable(failed.err));
    }

    void standardInput_toStandardOutput_withLfBreaks() {
        // The leading byte order mark is dropped, and CRLF and a lone CR both become LF. The
        // second line's 起点 stays, while the third line's 终点 becomes 起点.
        const Run run = cli(rewrite({}), utf8(u"\xFEFF面对终点\r\n起点\r终点\n"_s));
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.out), u"面临起点\n起点\n起点\n"_s);
        QVERIFY(run.err.isEmpty());
    }

    // Row 3 of seting set to 1 makes per clause the default (起点，出发点 instead of 起点，起点) until
    // --whole-text overrides it. Row 1 set to 1 strips HTML tags until --no-strip-html.
    void storedSwitches_areTheDefaults_andOptionsOverrideThem() {
        const QByteArray input = utf8(u"终点，起点"_s);
        QCOMPARE(cli(rewrite({}), input).out, utf8(u"起点，起点"_s));
        test::executeSql(db_, {u"UPDATE seting SET num=1 WHERE id=3"_s});
        QCOMPARE(cli(rewrite({}), input).out, utf8(u"起点，出发点"_s));
        QCOMPARE(cli(rewrite({u"--whole-text"_s}), input).out, utf8(u"起点，起点"_s));
        test::executeSql(db_, {u"UPDATE seting SET num=1 WHERE id=1"_s});
        QCOMPARE(cli(rewrite({}), utf8(u"<b>面对</b>"_s)).out, utf8(u"面临"_s));
        QCOMPARE(cli(rewrite({u"--no-strip-html"_s}), utf8(u"<b>面对</b>"_s)).out,
                 utf8(u"<b>面临</b>"_s));
    }

    void htmlView() {
        // A space becomes &nbsp; and the line break becomes <br>.
        const Run run = cli(rewrite({u"--view"_s, u"html"_s}), utf8(u"面对 x\n"_s));
        QCOMPARE(run.out, utf8(u"面临&nbsp;x<br>"_s));
    }

    void gbkInput() {
        const QByteArray input = gbk(u"面对终点"_s);
        // The output is UTF-8 whatever the input's encoding.
        const Run run = cli(rewrite({u"--encoding"_s, u"gbk"_s}), input);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, utf8(u"面临起点"_s));
    }

    // Traditional Chinese as Taiwan's and Hong Kong's sites write it: found
    // by --encoding auto, or told, for an article and for a word list.
    void big5_isFoundOrTold_forArticlesAndWordLists() {
        const QString article =
            u"這是一篇關於自由軟體的文章。我們的網站使用開放原始碼的程式，讀者可以自由地複製、"
            u"修改和散佈這些軟體。許多開發者在台灣和香港的社群中貢獻程式碼，並且翻譯說明文件。"_s;
        QStringEncoder big5("Big5");
        const QByteArray bytes = big5(article);
        // Run once with no --encoding and once told big5. The article holds no listed word, so
        // with --no-strip-html it must come back unchanged, as UTF-8.
        for (const QStringList& told : {QStringList{}, QStringList{u"--encoding"_s, u"big5"_s}})
            QCOMPARE(QString::fromUtf8(
                         cli(rewrite(told + QStringList{u"--no-strip-html"_s}), bytes).out),
                     article);
        QTemporaryDir dir;
        const QString list = dir.filePath(u"pairs.txt"_s);
        writeFile(list, big5(u"軟體→軟件\n網站→站點\n"_s));
        // The Big5 word list is imported with no encoding given, and its pairs then rewrite UTF-8
        // input.
        const Run imported = cli(library({u"import"_s, list}));
        QCOMPARE(imported.status, 0);
        QCOMPARE(QString::fromUtf8(cli(rewrite({}), utf8(u"軟體網站"_s)).out), u"軟件站點"_s);
    }

    void invalidInput_failsWithNothingOnStandardOutput_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("input");
        // Each row is input that cannot be decoded in the given encoding, as its row name says.
        QTest::newRow("utf-8") << u"utf-8"_s << QByteArray("\xE9\x9D\x22\xFF");
        QTest::newRow("gbk") << u"gbk"_s << QByteArray("\xC4\x20\xC4");
        QTest::newRow("utf-8 cut off at the end")
            << u"utf-8"_s << QByteArray("\xE4\xBB\x8A\xE4\xB8");
        QTest::newRow("gbk cut off at the end") << u"gbk"_s << QByteArray("\xBD\xF1\xCC");
        QTest::newRow("utf-16 with half a surrogate pair")
            << u"auto"_s << QByteArray("\xFF\xFE\x62\x97\x42\xD8\xF9\x5B", 8);
        QTest::newRow("utf-16 with an odd byte") << u"auto"_s << QByteArray("\xFF\xFE\x62\x97\x41");
    }
    void invalidInput_failsWithNothingOnStandardOutput() {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, input);
        const Run run = cli(rewrite({u"--encoding"_s, encoding}), input);
        // A decoding failure gives status 1 and nothing on standard output, never a partial
        // result.
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(u"不是有效的"_s) || run.err.contains(u"不是完整的"_s),
                 qPrintable(run.err));
    }

    void keywordsWithoutAKeyword_fail() {
        // --keywords needs a keyword in the key table, and the seeded rows hold only empty
        // strings.
        const Run run = cli(rewrite({u"--keywords"_s}), utf8(u"a，b，c"_s));
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains(u"关键词不能为空！"_s));
    }

    void seed_makesTheDrawsRepeatable() {
        // Rows 1 and 4 of the key table get keywords. 300 clauses give many places for a draw, so
        // at least one keyword shows. A second run with the same seed must give the same bytes.
        test::executeSql(db_, {u"UPDATE \"key\" SET 关键词='甲' WHERE id=1"_s,
                               u"UPDATE \"key\" SET 关键词='乙' WHERE id=4"_s});
        const QByteArray input = utf8(QString(u"字，"_s).repeated(300));
        const QStringList options{u"--keywords"_s, u"--seed"_s, u"99"_s};
        const Run first = cli(rewrite(options), input);
        QCOMPARE(first.status, 0);
        QVERIFY(first.out.contains(utf8(u"甲"_s)) || first.out.contains(utf8(u"乙"_s)));
        QCOMPARE(cli(rewrite(options), input).out, first.out);
    }

    void unusableDatabase_fails_andStaysAsItWas() {
        const QString missing = folder_->path() + u"/none.db"_s;
        // A --db path that does not exist fails, is named, and is not created.
        Run run = cli({u"rewrite"_s, u"--db"_s, missing}, "x");
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains(missing));
        QVERIFY(!QFile::exists(missing));

        // A file that is not a database fails and stays byte for byte as it was.
        folder_->writeDatabaseBytes("not a database at all");
        run = cli(rewrite({}), "x");
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(folder_->databaseBytes(), QByteArray("not a database at all"));
    }

    void missingReplacement_fails() {
        // A word whose replacement is NULL fails the rewrite, and the message names the word in
        // quotes.
        test::executeSql(db_, {u"INSERT INTO contents VALUES ('坏', NULL)"_s});
        const Run run = cli(rewrite({}), utf8(u"好坏"_s));
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains(u"“坏”"_s));
    }

    void batch_writesEachFile_andNamesTheOneThatFailed() {
        QDir dir(folder_->path());
        dir.mkdir(u"in"_s);
        const QStringList names{u"a.txt"_s, u"bad.txt"_s, u"c.txt"_s};
        // bad.txt holds one byte that is not valid text. The other two files are still written.
        const QList<QByteArray> inputs{utf8(u"面对终点"_s), QByteArray("\xFF"), utf8(u"起点"_s)};
        QStringList files;
        for (int i = 0; i < names.size(); ++i) {
            files << dir.filePath(u"in/"_s + names[i]);
            QFile f(files.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(inputs[i]);
        }
        const QString out = dir.filePath(u"out"_s);
        const Run run =
            cli(rewrite(QStringList{u"--output-dir"_s, out, u"--seed"_s, u"5"_s} + files));
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains(files[1]));
        auto read = [&](const QString& name) {
            QFile f(QDir(out).filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        };
        // Each file is rewritten on its own: c.txt's 起点 becomes 出发点 even though a.txt's 终点 became
        // 起点.
        QCOMPARE(read(u"a.txt"_s), utf8(u"面临起点"_s));
        QCOMPARE(read(u"c.txt"_s), utf8(u"出发点"_s));
        QVERIFY(!QFile::exists(QDir(out).filePath(u"bad.txt"_s)));
    }

    // A batch resumed with --skip-existing leaves what an earlier run wrote;
    // --jobs (-j) changes how many articles go at once, never the outputs.
    void batch_resumesWithSkipExisting_andTakesItsJobs() {
        QTemporaryDir dir;
        QStringList files;
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}) {
            files << dir.filePath(name);
            writeFile(files.last(), utf8(u"面对终点"_s));
        }
        const QString out = dir.filePath(u"out"_s);
        // b.txt already exists in the output folder before the run.
        writeFile(dir.filePath(u"out/b.txt"_s), "written before");
        const QString report = dir.filePath(u"report.json"_s);
        QCOMPARE(cli(rewrite(QStringList{u"-j"_s, u"1"_s, u"--skip-existing"_s, u"--output-dir"_s,
                                         out, u"--report"_s, report} +
                             files))
                     .status,
                 0);
        QCOMPARE(readFile(dir.filePath(u"out/b.txt"_s)), QByteArray("written before"));
        QCOMPARE(readFile(dir.filePath(u"out/a.txt"_s)), utf8(u"面临起点"_s));
        QCOMPARE(readFile(dir.filePath(u"out/c.txt"_s)), utf8(u"面临起点"_s));
        const QJsonArray articles = QJsonDocument::fromJson(readFile(report)).array();
        // The report's second entry, for b.txt, is marked as kept.
        QVERIFY(articles[1].toObject()[u"kept"_s].toBool());
        // --jobs 0 is a usage error with status 2.
        QCOMPARE(
            cli(rewrite(QStringList{u"--jobs"_s, u"0"_s, u"--output-dir"_s, out} + files)).status,
            2);
    }

    // The promise of the README: a file that fails is named and the others
    // still finish; a missing input is such a file.
    void batch_goesOnPastAMissingInput() {
        QTemporaryDir dir;
        const QString a = dir.filePath(u"a.txt"_s), gone = dir.filePath(u"gone.txt"_s);
        writeFile(a, utf8(u"面对"_s));
        const QString out = dir.filePath(u"out"_s);
        // gone.txt comes first, so the batch must go on past it to a.txt.
        const Run run = cli(rewrite({u"--output-dir"_s, out, gone, a}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(gone), qPrintable(run.err));
        QCOMPARE(readFile(dir.filePath(u"out/a.txt"_s)), utf8(u"面临"_s));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"out/gone.txt"_s)));
    }

    // The fixture's library is data/LikeWords.db in its folder. An input of that name with output
    // folder data would land on it. The journal row is refused too, though no journal exists.
    void batch_neverWritesOverTheDatabase_orItsJournal_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("the library") << u"LikeWords.db"_s;
        QTest::newRow("its journal, not there") << u"LikeWords.db-journal"_s;
    }
    void batch_neverWritesOverTheDatabase_orItsJournal() {
        QFETCH(QString, name);
        QDir dir(folder_->path());
        dir.mkdir(u"in"_s);
        const QString input = dir.filePath(u"in/"_s + name);
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("text");
        f.close();
        const QByteArray before = folder_->databaseBytes();
        const Run run = cli(rewrite({u"--output-dir"_s, dir.filePath(u"data"_s), input}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"词库数据库"_s), qPrintable(run.err));
        QCOMPARE(folder_->databaseBytes(), before);
        QVERIFY(!QFileInfo::exists(dir.filePath(u"data/LikeWords.db-journal"_s)));
    }

    void aFailedWriteToStandardOutput_isReported() {
        // Every write to /dev/full fails as a full disk, so the program must notice the failed
        // write to standard output.
        if (!QFile::exists(u"/dev/full"_s))
            QSKIP("no /dev/full here");
        QProcess process;
        process.setStandardOutputFile(u"/dev/full"_s);
        // Standard output is sent to /dev/full here, which runProgram cannot do.
        process.start(QStringLiteral(ZV_CLI), rewrite({}));
        process.write("面对");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.contains(u"标准输出"_s) && error.contains(u"磁盘已满"_s), qPrintable(error));
    }

    void batch_neverWritesOverItsInputs_data() {
        // Three ways the output folder reaches an input: the input folder itself, a link to it,
        // and an output name that is a link to an input file.
        QTest::addColumn<QString>("outputDir");  // relative to the test's folder
        QTest::newRow("the input folder") << u"in"_s;
        QTest::newRow("a link to the input folder") << u"link-to-in"_s;
        QTest::newRow("an output name linked to an input") << u"out-with-link"_s;
    }
    void batch_neverWritesOverItsInputs() {
        QFETCH(QString, outputDir);
        QDir dir(folder_->path());
        dir.mkpath(u"in"_s);
        dir.mkpath(u"out-with-link"_s);
        // The links are made for every row and used only by the rows that name them.
        QFile::link(dir.filePath(u"in"_s), dir.filePath(u"link-to-in"_s));
        QFile::link(dir.filePath(u"in/b.txt"_s), dir.filePath(u"out-with-link/b.txt"_s));
        const QStringList files{dir.filePath(u"in/a.txt"_s), dir.filePath(u"in/b.txt"_s)};
        for (const QString& file : files)
            writeFile(file, utf8(u"面对终点"_s));
        const Run run =
            cli(rewrite(QStringList{u"--output-dir"_s, dir.filePath(outputDir)} + files));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"就是输入文件"_s), qPrintable(run.err));
        for (const QString& file : files)
            QCOMPARE(readFile(file), utf8(u"面对终点"_s));
        // In the out-with-link row only b.txt overlaps an input, yet a.txt is not written either.
        // So the check comes before any output.
        QVERIFY(!QFile::exists(dir.filePath(u"out-with-link/a.txt"_s)));  // nothing was written
    }

    void batch_replacesAnOutputLink_neverItsTarget() {
        QDir dir(folder_->path());
        dir.mkpath(u"in"_s);
        dir.mkpath(u"out"_s);
        writeFile(dir.filePath(u"in/a.txt"_s), utf8(u"面对"_s));
        writeFile(dir.filePath(u"precious.txt"_s), "keep me");
        // out/a.txt is a link to a file outside the batch. The run must replace the link, not
        // write into precious.txt.
        QFile::link(dir.filePath(u"precious.txt"_s), dir.filePath(u"out/a.txt"_s));
        const Run run =
            cli(rewrite({u"--output-dir"_s, dir.filePath(u"out"_s), dir.filePath(u"in/a.txt"_s)}));
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(dir.filePath(u"precious.txt"_s)), QByteArray("keep me"));
        QVERIFY(!QFileInfo(dir.filePath(u"out/a.txt"_s)).isSymLink());
        QCOMPARE(readFile(dir.filePath(u"out/a.txt"_s)), utf8(u"面临"_s));
    }

    void anInputBeyondTheLimit_isRefused_andTheLimitCanBeRaised() {
        const QString big = folder_->path() + u"/big.txt"_s;
        // A 3 MiB file is refused at a 2 MB limit and accepted at 4 MB.
        writeFile(big, QByteArray(3 * 1024 * 1024, 'x'));
        Run run = cli(rewrite({u"--max-input-mb"_s, u"2"_s, big}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"2 MB"_s) && run.err.contains(u"--max-input-mb"_s),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(cli(rewrite({u"--max-input-mb"_s, u"4"_s, big})).status, 0);
        // A device that never ends is cut off at the limit, not read until
        // memory runs out.
        run = cli(rewrite({u"--max-input-mb"_s, u"1"_s, u"/dev/zero"_s}));
        // /dev/zero never ends, so status 1 with the 1 MB message shows reading stopped at the
        // limit.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"1 MB"_s), qPrintable(run.err));
    }

    void aWriteCutShortByAKill_isRolledBackByTheNextRead() {
        // After test::killWriterMidTransaction, a read by the owner, who can write the folder,
        // still rewrites normally.
        test::killWriterMidTransaction(db_);
        const Run run = cli(rewrite({}), utf8(u"面对"_s));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, utf8(u"面临"_s));
    }

    void aWriteCutShortByAKill_inAFolderThisUserCannotWrite_isNamedForWhatItIs() {
        // The same interrupted write, read as another user who cannot write the folders. The
        // message must name the unfinished write and not the general hint about write permission.
        test::killWriterMidTransaction(db_);
        makeReadOnlyForOthers(folder_->path());
        makeReadOnlyForOthers(folder_->path() + u"/data"_s);
        const Run run = OtherUser().cli(rewrite({}), utf8(u"面对"_s));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"没有正常结束"_s) && run.err.contains(u"未完成的写入"_s),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains(u"请检查这个文件及其文件夹的写入权限"_s), qPrintable(run.err));
    }

    void aWriteAheadLogLibrary_inAFolderThisUserCannotWrite_isRead() {
        // The owner switches the library to write-ahead logging first.
        test::executeSql(db_, {u"PRAGMA journal_mode = WAL"_s});
        makeReadOnlyForOthers(folder_->path());
        makeReadOnlyForOthers(folder_->path() + u"/data"_s);
        const Run run = OtherUser().cli(rewrite({}), utf8(u"面对"_s));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, utf8(u"面临"_s));
        // Reading as the other user leaves no -wal or -shm file; data holds only the library and
        // wins.ini.
        QCOMPARE(QDir(folder_->path() + u"/data"_s).entryList(QDir::Files),
                 QStringList({u"LikeWords.db"_s, u"wins.ini"_s}));
    }

    // A log still holding writes can only be read through its shared memory
    // file; where that is missing and cannot be made, the message says so.
    void aWriteAheadLog_withoutItsSharedMemory_inAFolderThisUserCannotWrite_isNamed() {
        test::executeSql(db_, {u"PRAGMA journal_mode = WAL"_s});
        const QString shared = folder_->path() + u"/shared"_s;
        QDir().mkpath(shared);
        {
            // The writer is still open when both files are copied, so the copied log holds an
            // insert not yet in the copied database. The block closes the writer afterwards.
            SQLite::Database writer(db_.toStdString(), SQLite::OPEN_READWRITE);
            writer.exec("INSERT INTO contents VALUES ('新词', '新替换')");
            // Copied while the writer holds it: the log is not folded in yet.
            QVERIFY(QFile::copy(db_, shared + u"/LikeWords.db"_s));
            QVERIFY(QFile::copy(db_ + u"-wal"_s, shared + u"/LikeWords.db-wal"_s));
        }
        makeReadOnlyForOthers(folder_->path());
        makeReadOnlyForOthers(shared);
        const Run run = OtherUser().cli({u"rewrite"_s, u"--db"_s, shared + u"/LikeWords.db"_s},
                                        utf8(u"面对"_s));
        // The other user cannot create LikeWords.db-shm in the shared folder. Reading fails,
        // naming that file, and nothing is created.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"LikeWords.db-shm"_s) && run.err.contains(u"不能写入"_s),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(shared + u"/LikeWords.db-shm"_s));
    }

    // The compiled library beside the database is a cache: in a folder this
    // user cannot write, a stale one is neither used nor replaced, and
    // rewriting goes on.
    void aStaleCompiledLibrary_inAFolderThisUserCannotWrite_isNotUsed() {
        // The owner's run writes the compiled file beside the library. The library is then
        // changed, which makes that file stale.
        QCOMPARE(cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"面临"_s));
        const QString compiled = db_ + u".compiled"_s;
        const QByteArray stale = readFile(compiled);
        QVERIFY(!stale.isEmpty());
        test::executeSql(db_,
                         {u"UPDATE contents SET contentkey = '应对' WHERE ConText = '面对'"_s});
        makeReadOnlyForOthers(folder_->path());
        makeReadOnlyForOthers(folder_->path() + u"/data"_s);
        // The other user gets 应对 from the changed library with a silent standard error, and the
        // stale compiled file is left as it was.
        const Run run = OtherUser().cli(rewrite({}), utf8(u"面对"_s));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, utf8(u"应对"_s));
        QCOMPARE(readFile(compiled), stale);
    }

    // A library in a folder this user cannot write gets its compiled file
    // in the user's cache folder, used by the next run.
    void aLibraryInAFolderThisUserCannotWrite_isCompiledIntoTheUsersCache() {
        QFile::remove(db_ + u".compiled"_s);
        makeReadOnlyForOthers(folder_->path());
        makeReadOnlyForOthers(folder_->path() + u"/data"_s);
        QTemporaryDir cache;
        // 0x7777 sets every read, write and execute flag of QFileDevice::Permissions, so the other
        // user can write the cache.
        QFile::setPermissions(cache.path(), QFileDevice::Permissions(0x7777));
        // Set in this process, so the runs started below inherit it. The scope guard unsets it
        // when the test ends.
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
        // One OtherUser serves all three runs, so they share the same copy and cache.
        const OtherUser other;
        QCOMPARE(other.cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"面临"_s));
        QVERIFY(!QFileInfo::exists(db_ + u".compiled"_s));
        const QStringList cached =
            QDir(cache.filePath(u"zorvaneseo"_s)).entryList({u"*.compiled"_s}, QDir::Files);
        // Exactly one .compiled file is in the cache's zorvaneseo folder, and none is beside the
        // library.
        QCOMPARE(cached.size(), 1);
        QCOMPARE(other.cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"面临"_s));
        // The library changed: the cached file is stale, and replaced.
        const QByteArray before = readFile(cache.filePath(u"zorvaneseo/"_s + cached.first()));
        test::executeSql(db_,
                         {u"UPDATE contents SET contentkey = '应对' WHERE ConText = '面对'"_s});
        QCOMPARE(other.cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"应对"_s));
        QVERIFY(readFile(cache.filePath(u"zorvaneseo/"_s + cached.first())) != before);
    }

    // A current compiled library in a folder this user cannot write is
    // used, its checksum read whole by each process, since no stamp can
    // vouch for it there; the first process that can write leaves one.
    void aCompiledLibrary_inAFolderThisUserCannotWrite_isUsed_withoutAStamp() {
        // The owner's first run compiles the library but leaves no stamp.
        QCOMPARE(cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"面临"_s));
        const QString compiled = db_ + u".compiled"_s;
        const QString stamp = compiled + u".checked"_s;
        const QByteArray bytes = readFile(compiled);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!QFile::exists(stamp));
        makeReadOnlyForOthers(folder_->path());
        makeReadOnlyForOthers(folder_->path() + u"/data"_s);
        // Two runs as the other user both rewrite correctly. Neither leaves a stamp or changes the
        // compiled file.
        for (int i = 0; i < 2; ++i) {
            const Run run = OtherUser().cli(rewrite({}), utf8(u"面对终点"_s));
            QCOMPARE(run.err, QString());
            QCOMPARE(run.out, utf8(u"面临起点"_s));
        }
        QVERIFY(!QFile::exists(stamp));
        QCOMPARE(readFile(compiled), bytes);
        // The owner's next run can write, so it leaves the stamp, still without changing the
        // compiled bytes.
        QCOMPARE(cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"面临"_s));
        QVERIFY(QFileInfo(stamp).isFile());
        QCOMPARE(readFile(compiled), bytes);
    }

    // A compiled library that is wrong but signed fails the rewrite where
    // it is wrong; the article is then rewritten with the library compiled
    // afresh, and the file replaced.
    void aForgedCompiledLibrary_isSetAside_andTheArticleRewrittenAfresh() {
        QCOMPARE(cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"面临"_s));
        const QString compiled = db_ + u".compiled"_s;
        const QByteArray good = readFile(compiled);
        // The compiled file is replaced by what test::withEveryRowsWordOutOfRange makes of its
        // good bytes. The run must stay silent, give the right output, and leave a file
        // byte-identical to the good one.
        writeFile(compiled, test::withEveryRowsWordOutOfRange(good));
        const Run run = cli(rewrite({}), utf8(u"面对终点"_s));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, utf8(u"面临起点"_s));
        QCOMPARE(readFile(compiled), good);
    }

    // Where the file cannot be removed, this process refuses it all the
    // same, and the article is rewritten with the library compiled in memory.
    void aForgedCompiledLibrary_inAFolderThisUserCannotWrite_isNotUsedAgain() {
        QCOMPARE(cli(rewrite({}), utf8(u"面对"_s)).out, utf8(u"面临"_s));
        const QString compiled = db_ + u".compiled"_s;
        const QByteArray forged = test::withEveryRowsWordOutOfRange(readFile(compiled));
        writeFile(compiled, forged);
        makeReadOnlyForOthers(folder_->path());
        makeReadOnlyForOthers(folder_->path() + u"/data"_s);
        const Run run = OtherUser().cli(rewrite({}), utf8(u"面对终点"_s));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, utf8(u"面临起点"_s));
        // The forged file stays, since the other user can neither remove nor replace it. Still,
        // the output is right and standard error is empty.
        QCOMPARE(readFile(compiled), forged);
    }

    void protectedWords_areKeptFromRewriting() {
        const QString db = db_;
        auto protect = [db](QStringList arguments) {
            return cli(QStringList{u"protect"_s} + arguments + QStringList{u"--db"_s, db});
        };
        // " 終点 " is stored trimmed. list prints the words in the order added, one per line.
        QCOMPARE(protect({u"add"_s, u"面对"_s, u" 终点 "_s}).status, 0);
        QCOMPARE(protect({u"list"_s}).out, utf8(u"面对\n终点\n"_s));
        // The protected 面对 and 终点 are kept, while the unprotected 起点 becomes 出发点.
        QCOMPARE(cli(rewrite({}), utf8(u"面对终点和起点"_s)).out, utf8(u"面对终点和出发点"_s));
        const QString list = folder_->path() + u"/list.txt"_s;
        // The list starts with a UTF-8 byte order mark and uses CRLF. 起点 is new and 面对 is already
        // protected, so one word is added; either wording of that message is accepted.
        writeFile(list, "\xef\xbb\xbf起点\r\n面对\r\n");
        const Run imported = protect({u"import"_s, list});
        QCOMPARE(imported.status, 0);
        QVERIFY2(imported.out.contains(utf8(u"添加了 1 个"_s)) ||
                     imported.out.contains(utf8(u"已添加 1 个保护词（1 个原来就有）"_s)),
                 imported.out.constData());
        // Removing one protected and one unknown word succeeds, with a note about the unknown one
        // on standard error.
        const Run removed = protect({u"remove"_s, u"面对"_s, u"没有"_s});
        QCOMPARE(removed.status, 0);
        QVERIFY(removed.err.contains(u"1 个词本来就不是保护词"_s));
        QCOMPARE(protect({u"list"_s}).out, utf8(u"终点\n起点\n"_s));
        // Only 面对 is unprotected now, so 终点 and 起点 stay.
        QCOMPARE(cli(rewrite({}), utf8(u"面对终点和起点"_s)).out, utf8(u"面临终点和起点"_s));
    }

    void aReport_givesEachArticlesFigures_andItsSpansWhenAsked() {
        QTemporaryDir dir;
        const QString a = dir.filePath(u"a.txt"_s), b = dir.filePath(u"b.txt"_s);
        writeFile(a, utf8(u"面对终点\n和起点"_s));
        // A NUL byte makes b.txt not text. The batch ends with status 1, but the report still has
        // both entries.
        writeFile(b, QByteArray("a\0b", 3));  // not text
        const QString report = dir.filePath(u"report.json"_s);
        const Run run = cli(rewrite({u"--output-dir"_s, dir.filePath(u"out"_s), u"--report"_s,
                                     report, u"--report-spans"_s, a, b}));
        QCOMPARE(run.status, 1);
        const QJsonArray articles = QJsonDocument::fromJson(readFile(report)).array();
        QCOMPARE(articles.size(), 2);
        const QJsonObject first = articles[0].toObject();
        QCOMPARE(first[u"input"_s].toString(), a);
        QCOMPARE(first[u"replacements"_s].toInt(), 2);  // 面临, 起点 (出发点 stays blocked)
        QCOMPARE(first[u"entries"_s].toInt(), 2);
        QCOMPARE(first[u"keywords"_s].toInt(), 0);
        // 4 of 9 code units, the written text's LF counted as two as the window does
        QCOMPARE(first[u"changeRate"_s].toDouble(), 44.4);
        // Spans are in article order. The second is 终点 at code units 2 to 4 of the input, replaced
        // by 起点, with row 1.
        const QJsonArray spans = first[u"spans"_s].toArray();
        QCOMPARE(spans.size(), 2);
        const QJsonObject second = spans[1].toObject();
        QCOMPARE(second[u"begin"_s].toInt(), 2);
        QCOMPARE(second[u"end"_s].toInt(), 4);
        QCOMPARE(second[u"word"_s].toString(), u"终点"_s);
        QCOMPARE(second[u"replacement"_s].toString(), u"起点"_s);
        QCOMPARE(second[u"row"_s].toInt(), 1);
        QCOMPARE(readFile(dir.filePath(u"out/a.txt"_s)), utf8(u"面临起点\n和起点"_s));
        QVERIFY(articles[1].toObject().contains(u"error"_s));

        // One article from standard input: its entry's input is "-". Both of its 2 code units
        // change, so the rate is 100. Without --report-spans no spans are written.
        const Run single = cli(rewrite({u"--report"_s, report}), utf8(u"面对"_s));
        QCOMPARE(single.out, utf8(u"面临"_s));
        const QJsonObject only = QJsonDocument::fromJson(readFile(report)).array()[0].toObject();
        QCOMPARE(only[u"input"_s].toString(), u"-"_s);
        QCOMPARE(only[u"changeRate"_s].toDouble(), 100.0);
        QVERIFY(!only.contains(u"spans"_s));
    }

    // 按词替换: the options over the window's stored choice, and a report
    // whose replacements, put at their places in the article, give the
    // output, both ways.
    void rewritingByWords_followsTheStoredChoice_andItsReportReplays() {
        // Adds 许可→答应, a word that also occurs inside 许可证.
        test::executeSql(db_, {u"INSERT INTO contents (ConText, contentkey) VALUES "
                               u"('许可', '答应')"_s});
        // 许可证 is at code units 4–7, the line break at 8, the separate 许可 at 11–13, 面对 at 14–16 and
        // 终点 at 16–18. By words, only the 许可 inside 许可证 is left.
        const QString article = u"未本地化许可证，\n我们许可你面对终点。"_s;
        const QString plain = u"未本地化答应证，\n我们答应你面临起点。"_s;
        const QString byWords = u"未本地化许可证，\n我们答应你面临起点。"_s;
        const auto rewritten = [&](const QStringList& options) {
            return QString::fromUtf8(
                cli(rewrite(QStringList{u"--no-strip-html"_s} + options), utf8(article)).out);
        };
        QCOMPARE(rewritten({}), plain);
        QCOMPARE(rewritten({u"--word-aware"_s}), byWords);
        // Stores the by-words choice in the library. It then becomes the default until
        // --no-word-aware.
        settings::storeRewriteByWords(*store::Store::open(db_), true);
        QCOMPARE(rewritten({}), byWords);
        QCOMPARE(rewritten({u"--no-word-aware"_s}), plain);

        QTemporaryDir dir;
        const QString report = dir.filePath(u"report.json"_s);
        // Replays each report. By words, the spans give article[0,11) + 答应 + article[13,14) + 面临 +
        // 起点 + article[18,19), which must equal the output.
        for (const QString& way : {u"--word-aware"_s, u"--no-word-aware"_s}) {
            const QString output = rewritten({way, u"--report"_s, report, u"--report-spans"_s});
            const QJsonObject figures =
                QJsonDocument::fromJson(readFile(report)).array()[0].toObject();
            QCOMPARE(figures[u"wordAware"_s].toBool(), way == u"--word-aware"_s);
            QCOMPARE(figures[u"skippedInsideWords"_s].toInt(), way == u"--word-aware"_s ? 1 : 0);
            QString replayed;
            qsizetype from = 0;
            for (const QJsonValue value : figures[u"spans"_s].toArray()) {
                const QJsonObject span = value.toObject();
                const qsizetype begin = span[u"sourceBegin"_s].toInt();
                const qsizetype end = span[u"sourceEnd"_s].toInt();
                // Each span's original must be exactly the article's text at its source positions.
                QCOMPARE(span[u"original"_s].toString(), article.mid(begin, end - begin));
                replayed += article.mid(from, begin - from) + span[u"text"_s].toString();
                from = end;
            }
            QCOMPARE(replayed + article.mid(from), output);
        }
        // A batch follows the choice too.
        const QString input = dir.filePath(u"a.txt"_s);
        writeFile(input, utf8(article));
        // A batch given no choice follows the stored one.
        QCOMPARE(
            cli(rewrite({u"--no-strip-html"_s, u"--output-dir"_s, dir.filePath(u"out"_s), input}))
                .status,
            0);
        QCOMPARE(QString::fromUtf8(readFile(dir.filePath(u"out/a.txt"_s))), byWords);
    }

    void aReport_neverGoesOverTheLibraryOrAnArticle_data() {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("report");  // "db", or a file of the test's folder
        QTest::newRow("the library, one article") << false << u"db"_s;
        QTest::newRow("the article itself") << false << u"a.txt"_s;
        QTest::newRow("the library, a batch") << true << u"db"_s;
        QTest::newRow("an article of the batch") << true << u"a.txt"_s;
        QTest::newRow("an output the batch is to write") << true << u"out/a.txt"_s;
        QTest::newRow("the library's journal") << false << u"db-journal"_s;
        QTest::newRow("the library's log") << true << u"db-wal"_s;
        QTest::newRow("the library's shared memory") << false << u"db-shm"_s;
    }
    void aReport_neverGoesOverTheLibraryOrAnArticle() {
        QFETCH(bool, batch);
        QFETCH(QString, report);
        QTemporaryDir dir;
        const QString a = dir.filePath(u"a.txt"_s);
        writeFile(a, utf8(u"面对"_s));
        // "db", "db-journal", "db-wal" and "db-shm" map to the library path plus that suffix, e.g.
        // LikeWords.db-wal. Other names lie inside the temporary folder.
        const QString path = report.startsWith(u"db") ? db_ + report.mid(2) : dir.filePath(report);
        const QByteArray library = readFile(db_);
        const QStringList output =
            batch ? QStringList{u"--output-dir"_s, dir.filePath(u"out"_s)} : QStringList{};
        const Run run = cli(rewrite(output + QStringList{u"--report"_s, path, a}));
        // Every row is refused before anything is written. The library, the article and the output
        // are untouched, and standard output stays empty.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"报告文件"_s), qPrintable(run.err));
        QCOMPARE(readFile(db_), library);
        QCOMPARE(readFile(a), utf8(u"面对"_s));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"out/a.txt"_s)));
        QVERIFY(run.out.isEmpty());
        // For the journal, log and shared-memory rows, the refused report must not have created
        // that file.
        QVERIFY(!report.startsWith(u"db-") || !QFileInfo::exists(path));
    }

    void aFailedArticle_isInTheReport_andASpansTextIsWhatItsPositionsHold() {
        QTemporaryDir dir;
        const QString report = dir.filePath(u"report.json"_s);
        const QString picture = dir.filePath(u"a.png"_s);
        // The PNG signature followed by NULs is not text.
        writeFile(picture, QByteArray("\x89PNG\0\0", 6));
        QCOMPARE(cli(rewrite({u"--report"_s, report, picture})).status, 1);
        const QJsonObject failed = QJsonDocument::fromJson(readFile(report)).array()[0].toObject();
        QCOMPARE(failed[u"input"_s].toString(), picture);
        QVERIFY(failed[u"error"_s].toString().contains(u"不是文本"_s));

        // A word that ends in CR takes the CR of a break: its replacement
        // gets the break's CR back, and as written (LF) that is the next
        // line break, not part of the span.
        test::executeSql(db_, {u"INSERT INTO contents (ConText, contentkey) VALUES "
                               u"('好' || char(13), '棒')"_s});
        const Run run = cli(rewrite({u"--report"_s, report, u"--report-spans"_s}), "好\r\n");
        QCOMPARE(run.out, utf8(u"棒\n"_s));
        const QJsonObject span = QJsonDocument::fromJson(readFile(report))
                                     .array()[0]
                                     .toObject()[u"spans"_s]
                                     .toArray()[0]
                                     .toObject();
        // The span's text must equal the output's first end − begin code units. That is 棒 alone;
        // the LF after it is not part of the span.
        QCOMPARE(
            span[u"text"_s].toString(),
            QString::fromUtf8(run.out).mid(0, span[u"end"_s].toInt() - span[u"begin"_s].toInt()));
    }

    void aLibraryOfANewerVersion_isRefused() {
        // With user_version 3 the library is refused for reading and writing alike.
        test::executeSql(db_, {u"PRAGMA user_version = 3"_s});
        const Run run = cli(rewrite({}), utf8(u"面对"_s));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"更新版本"_s), qPrintable(run.err));
        QCOMPARE(cli({u"protect"_s, u"add"_s, u"x"_s, u"--db"_s, db_}).status, 1);
    }

    void aLibraryInAFolderThatCannotBeEntered_isNotCalledMissing() {
        // data is closed to everyone but its owner, so the other user cannot enter it to reach the
        // library.
        QFile::setPermissions(folder_->path() + u"/data"_s,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        makeReadOnlyForOthers(folder_->path());
        const Run run = OtherUser().cli(rewrite({}), utf8(u"面对"_s));
        QCOMPARE(run.status, 1);
        QVERIFY2(!run.err.contains(u"文件不存在"_s), qPrintable(run.err));
        QVERIFY2(run.err.contains(u"无法进入"_s) && run.err.contains(u"没有权限"_s),
                 qPrintable(run.err));
    }

    void aFullDisk_isNamed_andLeavesNoHalfFile() {
        // A 16 KiB disk. Mounting it needs root; otherwise the test is skipped.
        const test::SmallDisk disk(16 * 1024);
        if (!disk.mounted())
            QSKIP("cannot mount a small disk here (needs root)");
        const QString input = folder_->path() + u"/a.txt"_s;
        // 20000 of 面 make 60000 UTF-8 bytes, more than the disk holds.
        writeFile(input, utf8(QString(20000, u'面')));
        const Run run = cli(rewrite({u"--output-dir"_s, disk.path(), input}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"磁盘已满"_s), qPrintable(run.err));
        // After the failure the disk holds no files, hidden ones included, so no partial or
        // temporary output is left.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void inputEncoding_isFoundInEachFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Each row's encoding must be found with no --encoding given.
        QTest::newRow("GBK") << gbk(u"面对终点"_s);
        QTest::newRow("UTF-16 with a mark") << utf16WithBom(u"面对终点"_s);
        QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + utf8(u"面对终点"_s);
        QTest::newRow("UTF-8") << utf8(u"面对终点"_s);
    }
    void inputEncoding_isFoundInEachFile() {
        QFETCH(QByteArray, bytes);
        const Run run = cli(rewrite({}), bytes);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, utf8(u"面临起点"_s));
    }

    void aBinaryInput_isRefused() {
        // A ZIP header with NULs is refused as not text.
        const Run run = cli(rewrite({}), QByteArray("PK\x03\x04\0\0\x14\0", 8));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"不是文本文件"_s), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    void recursive_rewritesFolders_keepingRelativePaths() {
        QDir dir(folder_->path());
        dir.mkpath(u"site/news/2026"_s);
        dir.mkpath(u"site/.cache"_s);
        writeFile(dir.filePath(u"site/index.txt"_s), utf8(u"面对"_s));
        writeFile(dir.filePath(u"site/news/2026/a.txt"_s), utf8(u"终点"_s));
        writeFile(dir.filePath(u"site/.cache/skip.txt"_s), utf8(u"面对"_s));
        writeFile(dir.filePath(u"one.txt"_s), utf8(u"起点"_s));
        const QString out = dir.filePath(u"out"_s);
        // A folder without --recursive fails before the output folder is made.
        Run run = cli(rewrite({u"--output-dir"_s, out, dir.filePath(u"site"_s)}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"--recursive"_s), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
        // With --recursive, a folder and a plain file mix. index.txt and news/2026/a.txt keep
        // their places under out, and one.txt goes to out's top. Nothing from .cache is written.
        run = cli(rewrite({u"--output-dir"_s, out, u"--recursive"_s, dir.filePath(u"site"_s),
                           dir.filePath(u"one.txt"_s)}));
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(out + u"/index.txt"_s), utf8(u"面临"_s));
        QCOMPARE(readFile(out + u"/news/2026/a.txt"_s), utf8(u"起点"_s));
        QCOMPARE(readFile(out + u"/one.txt"_s), utf8(u"出发点"_s));
        QVERIFY(!QFile::exists(out + u"/.cache/skip.txt"_s));
    }

    // Whatever form the folder is given in, its articles go to the same
    // places below the output folder, and nothing outside it is written.
    void recursive_writesInsideTheOutputFolder_whateverFormTheFolderIsGivenIn_data() {
        QTest::addColumn<QString>("folder");  // as given, from proj/
        QTest::newRow("relative, up") << u"../articles"_s;
        QTest::newRow("relative, up, trailing slash") << u"../articles/"_s;
        QTest::newRow("relative, up and down") << u"../proj/../articles"_s;
        QTest::newRow("relative, below") << u"below"_s;
        QTest::newRow("relative, dot") << u"./below"_s;
        QTest::newRow("absolute") << u"<root>/articles"_s;
        QTest::newRow("a link to the folder") << u"link"_s;
    }
    void recursive_writesInsideTheOutputFolder_whateverFormTheFolderIsGivenIn() {
        QFETCH(QString, folder);
        QTemporaryDir root;
        QDir dir(root.path());
        dir.mkpath(u"articles/sub"_s);
        // proj/articles is a decoy: a folder resolved from the wrong place would reach it instead
        // of the real articles.
        dir.mkpath(u"proj/articles"_s);
        writeFile(dir.filePath(u"articles/a.txt"_s), utf8(u"面对"_s));
        writeFile(dir.filePath(u"articles/sub/b.txt"_s), utf8(u"终点"_s));
        writeFile(dir.filePath(u"proj/articles/a.txt"_s), utf8(u"别人的文件"_s));
        QVERIFY(QFile::link(dir.filePath(u"articles"_s), dir.filePath(u"proj/link"_s)));
        // proj/below is a link to articles, so "below" and "./below" reach the same folder as
        // ../articles.
        QVERIFY(QFile::link(dir.filePath(u"articles"_s), dir.filePath(u"proj/below"_s)));
        folder.replace(u"<root>"_s, root.path());

        QProcess process;
        // Relative paths, the output folder out included, are taken from proj.
        process.setWorkingDirectory(dir.filePath(u"proj"_s));
        process.start(QStringLiteral(ZV_CLI),
                      rewrite({u"--recursive"_s, u"--output-dir"_s, u"out"_s, folder}));
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);

        QCOMPARE(readFile(dir.filePath(u"proj/out/a.txt"_s)), utf8(u"面临"_s));
        QCOMPARE(readFile(dir.filePath(u"proj/out/sub/b.txt"_s)), utf8(u"起点"_s));
        // out holds only a.txt and sub. The form the folder was given in adds no extra level below
        // out.
        QCOMPARE(
            QDir(dir.filePath(u"proj/out"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({u"a.txt"_s, u"sub"_s}));
        // The decoy's file and the real article are both left unchanged.
        QCOMPARE(readFile(dir.filePath(u"proj/articles/a.txt"_s)), utf8(u"别人的文件"_s));
        QCOMPARE(readFile(dir.filePath(u"articles/a.txt"_s)), utf8(u"面对"_s));
    }

    // A FIFO among the articles, or a link to one, is no article: the batch
    // neither waits for a writer nor fails for it.
    void recursive_readsOnlyRegularFiles_linksFollowed() {
        QDir dir(folder_->path());
        dir.mkpath(u"site"_s);
        writeFile(dir.filePath(u"site/a.txt"_s), utf8(u"面对"_s));
        const QString fifo = dir.filePath(u"pipe"_s);
        // The FIFO lies outside site. site reaches it only through the link b.txt, and c.txt links
        // to nothing.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, dir.filePath(u"site/b.txt"_s)));
        QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(u"site/c.txt"_s)));
        const QString out = dir.filePath(u"out"_s);
        const Run run =
            cli(rewrite({u"--recursive"_s, u"--output-dir"_s, out, dir.filePath(u"site"_s)}));
        // Status 0: the FIFO and the dangling link are passed over, not counted as errors, and
        // only a.txt is written.
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(out + u"/a.txt"_s), utf8(u"面临"_s));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({u"a.txt"_s}));
    }

    // Builds "library <options> --db <library>", so the library option follows the subcommand and
    // its arguments.
    QStringList library(QStringList options) {
        return QStringList{u"library"_s} + options + QStringList{u"--db"_s, db_};
    }

    void libraryImport_showsThePlan_refusesBadLines_andWritesOnlyWhenAsked() {
        const QString list = folder_->path() + u"/list.txt"_s;
        writeFile(list, utf8(u"新词→新替换\n面对→面向\n坏行\n另一,丙\n"_s));
        Run run = cli(library({u"import"_s, list, u"--dry-run"_s}));
        QCOMPARE(run.status, 0);
        const QString said = QString::fromUtf8(run.out);
        QVERIFY2(said.contains(u"将添加 1 个词条"_s) && said.contains(u"第 3 行"_s) &&
                     said.contains(u"第 4 行"_s),
                 qPrintable(said));
        // The real import refuses bad lines unless told to skip them, and then writes nothing.
        run = cli(library({u"import"_s, list}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"--skip-bad-lines"_s), qPrintable(run.err));
        QCOMPARE(cli(rewrite({}), utf8(u"新词"_s)).out, utf8(u"新词"_s));  // nothing written

        // Skipping bad lines and replacing existing words writes 新词→新替换 and changes 面对 to 面向.
        run = cli(library({u"import"_s, list, u"--skip-bad-lines"_s, u"--replace-existing"_s}));
        QCOMPARE(run.status, 0);
        QCOMPARE(cli(rewrite({}), utf8(u"新词面对"_s)).out, utf8(u"新替换面向"_s));
    }

    // A dry run lists the bad lines in parts: each of them once, in order.
    void libraryImportDryRun_listsEveryBadLineOnce() {
        const QString list = folder_->path() + u"/bad.txt"_s;
        constexpr int kLines = 25001;
        QString text;
        for (int i = 1; i <= kLines; ++i)
            text += u"坏行%1\n"_s.arg(i);
        writeFile(list, utf8(text));
        const Run run = cli(library({u"import"_s, list, u"--dry-run"_s}));
        QCOMPARE(run.status, 0);
        const QStringList said = QString::fromUtf8(run.out).split(u'\n');
        // Part 0 is the form, part 1 the summary, parts 2 to 25002 the bad lines, and one more
        // part at the end: 25004 in all.
        QCOMPARE(said.size(), 2 + kLines + 1);  // the form, the summary, the lines, the end
        for (int i = 1; i <= kLines; ++i)
            QCOMPARE(said[1 + i], u"第 %1 行（没有分隔符“原词→替换词”）：坏行%1"_s.arg(i));
    }

    // However two imports of one file interleave, each word goes in once.
    void twoImportsOfOneFileAtOnce_addEachWordOnce() {
        const QString list = folder_->path() + u"/many.txt"_s;
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += u"词%1→替换%1\n"_s.arg(i);
        writeFile(list, utf8(text));
        std::vector<std::unique_ptr<QProcess>> imports;
        // Both imports start before either is waited on, so they run at the same time.
        for (int i = 0; i < 2; ++i) {
            imports.push_back(std::make_unique<QProcess>());
            imports.back()->start(QStringLiteral(ZV_CLI), library({u"import"_s, list}));
        }
        QStringList said;
        for (const auto& process : imports) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), 0);
            said << QString::fromUtf8(process->readAllStandardOutput());
        }
        // At least one import must report 0 added, and the library must end with 3 seeded + 20000
        // = 20003 entries.
        QVERIFY2(said.join(QString()).contains(u"添加 0 个词条"_s), qPrintable(said.join(u'\n')));
        const Run stats = cli(library({u"stats"_s}));
        QVERIFY2(QString::fromUtf8(stats.out).contains(u"\n词条：20003\n"_s),
                 stats.out.constData());
    }

    void libraryImport_takesAFormAndAnEncodingWhenTold() {
        const QString list = folder_->path() + u"/gbk.txt"_s;
        // GBK text with CRLF breaks and = as the separator. The space in 乙 丙 belongs to the
        // replacement.
        writeFile(list, gbk(u"甲=乙 丙\r\n丁=戊\r\n"_s));
        const Run run =
            cli(library({u"import"_s, list, u"--separator"_s, u"="_s, u"--encoding"_s, u"gbk"_s}));
        QCOMPARE(run.status, 0);
        QCOMPARE(cli(rewrite({}), utf8(u"甲丁"_s)).out, utf8(u"乙 丙戊"_s));
    }

    void libraryExport_writesTheChosenForm_orNamesWhatItCannotHold() {
        test::executeSql(db_, {u"INSERT INTO contents VALUES ('两 个', '词')"_s});
        // Tab form with CRLF breaks, rows in insertion order, written to standard output.
        Run run = cli(library({u"export"_s, u"-"_s, u"--format"_s, u"tab"_s, u"--crlf"_s}));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, utf8(u"终点\t起点\r\n起点\t出发点\r\n面对\t面临\r\n两 个\t词\r\n"_s));
        const QString out = folder_->path() + u"/out.txt"_s;
        run = cli(library({u"export"_s, out, u"--format"_s, u"space"_s}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"第 4 行 两 个 → 词"_s), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
        test::executeSql(db_, {u"INSERT INTO contents VALUES ('𠮷', '吉')"_s});
        // 𠮷 has no GBK code, so the export fails, naming the encoding and the character; GB18030
        // holds it.
        run = cli(library({u"export"_s, out, u"--encoding"_s, u"gbk"_s}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"GBK"_s) && run.err.contains(u"𠮷"_s), qPrintable(run.err));
        QCOMPARE(cli(library({u"export"_s, out, u"--encoding"_s, u"gb18030"_s})).status, 0);
        QVERIFY(QFile::exists(out));
    }

    void libraryExport_neverOverwritesTheLibrary_andCanSkipWhatNoFormHolds() {
        // Exporting onto the library fails, and the library still answers stats afterwards.
        Run run = cli(library({u"export"_s, db_}));
        QCOMPARE(run.status, 1);
        QCOMPARE(cli(library({u"stats"_s})).status, 0);  // still a library
        test::executeSql(db_, {u"INSERT INTO contents VALUES ('无替换', NULL)"_s});
        const QString out = folder_->path() + u"/out.txt"_s;
        // A NULL replacement fits no form, so without --skip-unwritable the export fails.
        run = cli(library({u"export"_s, out}));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"--skip-unwritable"_s), qPrintable(run.err));
        // With --skip-unwritable, the skipped word is named on standard error and the rest is
        // written in the default arrow form with LF.
        run = cli(library({u"export"_s, out, u"--skip-unwritable"_s}));
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.contains(u"无替换"_s));
        QCOMPARE(readFile(out), utf8(u"终点→起点\n起点→出发点\n面对→面临\n"_s));
    }

    void libraryMigrate_carriesTheOldLibraryOver_andLeavesItAlone() {
        // test::legacyDataFile gives an old-format library. migrate must read it without changing
        // its bytes.
        const QString old = test::legacyDataFile("edge-encoded.mdb");
        const QByteArray before = readFile(old);
        Run run = cli(library({u"migrate"_s, old}));
        QCOMPARE(run.status, 0);
        QVERIFY2(QString::fromUtf8(run.out).contains(u"添加 23 个词条，跳过 4 个"_s),
                 qPrintable(QString::fromUtf8(run.out)));
        run = cli(library({u"migrate"_s, old, u"--replace"_s}));
        QCOMPARE(run.status, 0);
        QVERIFY(QString::fromUtf8(run.out).contains(u"添加 27 个词条"_s));
        QCOMPARE(readFile(old), before);
        // --no-keywords keeps the output to the migrated pair for 𠮷.
        QCOMPARE(cli(rewrite({u"--no-keywords"_s}), utf8(u"𠮷野家"_s)).out, utf8(u"吉野家"_s));
    }

    void libraryStats_countsTheRows() {
        // Two more rows: a second 面对 and an empty replacement.
        test::executeSql(db_, {u"INSERT INTO contents VALUES ('面对', '重复'), ('空', '')"_s});
        const Run run = cli(library({u"stats"_s}));
        QCOMPARE(run.status, 0);
        // 5 entries, 4 distinct words, 1 repeated word and 1 empty replacement. There is also 1
        // chain, since 起点 is both a replacement and a word.
        QCOMPARE(QString::fromUtf8(run.out),
                 u"词库："_s + QFileInfo(db_).absoluteFilePath() +
                     u"\n词条：5\n不同的原词：4\n重复的原词：1\n空的替换词：1\n"
                     u"替换链（替换词本身又是原词）：1\n"_s);
    }

    // Without --db: the program folder's own library when it holds one, else
    // the user's, made from the supplied one (here of an installed layout)
    // on the first use, and named by library stats.
    void withoutDb_theUsersLibraryIsMadeAndUsed() {
        QTemporaryDir prefix, data;
        // Lays out an installed program: bin/zorvaneseo-cli, with share/zorvaneseo/LikeWords.db
        // copied from the supplied library.
        const QString program = prefix.filePath(u"bin/zorvaneseo-cli"_s);
        QVERIFY(QDir().mkpath(prefix.filePath(u"bin"_s)));
        QVERIFY(QDir().mkpath(prefix.filePath(u"share/zorvaneseo"_s)));
        QVERIFY(QFile::copy(QStringLiteral(ZV_CLI), program));
        QVERIFY(QFile::copy(QStringLiteral(ZV_SUPPLIED_DB),
                            prefix.filePath(u"share/zorvaneseo/LikeWords.db"_s)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // XDG_DATA_HOME points at a temporary folder, so the user's library is made there.
        environment.insert(u"XDG_DATA_HOME"_s, data.path());
        const auto run = [&](const QStringList& arguments) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(program, arguments);
            process.waitForFinished(60000);
            return std::pair{process.exitCode(),
                             QString::fromUtf8(process.readAllStandardOutput())};
        };
        const QString library = data.filePath(u"zorvaneseo/LikeWords.db"_s);
        // protect add makes the user's library on first use and writes to it.
        QCOMPARE(run({u"protect"_s, u"add"_s, u"品牌"_s}).first, 0);
        // Read back directly through store::Store, the new library protects only 品牌.
        QCOMPARE(store::Store::open(library)->protectedWords(), QStringList{u"品牌"_s});
        QVERIFY(run({u"library"_s, u"stats"_s}).second.startsWith(u"词库："_s + library + u'\n'));
        // --db overrides the user's library, and stats names the given library by its absolute
        // path.
        QVERIFY(run({u"library"_s, u"stats"_s, u"--db"_s, db_})
                    .second.startsWith(u"词库："_s + QFileInfo(db_).absoluteFilePath()));
    }

    void batch_refusesTwoFilesOfOneName() {
        QDir dir(folder_->path());
        dir.mkpath(u"x"_s);
        dir.mkpath(u"y"_s);
        // Two empty files named a.txt in different folders would both go to out/a.txt.
        for (const char* p : {"x/a.txt", "y/a.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(p)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const Run run = cli(rewrite({u"--output-dir"_s, dir.filePath(u"out"_s),
                                     dir.filePath(u"x/a.txt"_s), dir.filePath(u"y/a.txt"_s)}));
        QCOMPARE(run.status, 1);
        // The run fails and names the clashing file name.
        QVERIFY(run.err.contains(u"a.txt"_s));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
