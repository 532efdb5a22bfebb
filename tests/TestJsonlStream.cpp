// `zorvaneseo-cli rewrite --jsonl`, run as a separate process: records in
// order whatever the jobs, each the same as its article rewritten alone,
// bad lines answered with an error record, and memory that does not grow
// with the stream.
#include "TestSupport.h"
#include "rewrite/Random.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zv;
using namespace Qt::StringLiterals;

namespace {

using test::readFile;
using test::writeFile;

// Outcome of one child run: the exit code, all of standard output as raw bytes, and standard error
// decoded as UTF-8 for message checks. The status starts at -1, so a value that was never filled
// in never looks like success.
struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Writes the whole input to the program's standard input and then closes it, so the program sees
// end of input and can finish. Output is read only after the program exits, so it comes back
// whole. A run longer than two minutes aborts the entire test binary through qFatal instead of
// failing one case.
Run cli(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral(ZV_CLI), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        qFatal("zorvaneseo-cli did not finish");
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

// A run with its input and output in files, and the peak memory of the
// process alone, as tests/peak_memory.py measures it.
struct MeasuredRun {
    int status = -1;
    // The second figure the script prints, in kilobytes.
    long peakKilobytes = 0;
};

// Runs the CLI under python3 with peak_memory.py, passing the input path, the output path, the CLI
// path and then the CLI's own arguments. The script must exit 0 and print exactly two
// space-separated figures, the CLI's exit status and its peak. For example, "0 51234" gives {0,
// 51234}. Anything else aborts the whole test run.
MeasuredRun measuredCli(const QStringList& arguments, const QString& input, const QString& output) {
    QProcess process;
    process.start(u"/usr/bin/python3"_s,
                  QStringList{QStringLiteral(ZV_SOURCE_DIR "/tests/peak_memory.py"), input, output,
                              QStringLiteral(ZV_CLI)} +
                      arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qFatal("peak_memory.py did not finish");
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        qFatal("peak_memory.py said nothing");
    return {figures[0].toInt(), figures[1].toLong()};
}

// Builds one input line as a compact JSON object, ended by a newline. The id may be any JSON
// value, so tests can send numbers, strings or doubles. For example, record(1, "面对") gives
// {"id":1,"text":"面对"} and a newline. Newlines inside the text are escaped by JSON, so the only
// raw newline is the terminator.
QByteArray record(const QJsonValue& id, const QString& text) {
    return QJsonDocument(QJsonObject{{u"id"_s, id}, {u"text"_s, text}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

// Splits the output on newlines and skips empty pieces, including the one after the final newline.
// Any line that is not a JSON object aborts the run, and its first 200 bytes are printed. Order is
// kept, so index i is the i-th record written.
QList<QJsonObject> records(const QByteArray& out) {
    QList<QJsonObject> parsed;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qFatal("not a JSON object: %s", line.left(200).constData());
        parsed << document.object();
    }
    return parsed;
}

// Pieces of the benchmark article, of many lengths, so that records finish
// out of their order.
QString articlePiece(int i) {
    // Loaded once per process and shared by every call.
    static const QString article =
        QString::fromUtf8(readFile(QStringLiteral(ZV_SOURCE_DIR "/tests/data/article100k.txt")));
    // Lengths run from 1 to 6000 and jump around. For example, i=1 gives 7919 % 6000 + 1 = 1920,
    // and i=2 gives 15838 % 6000 + 1 = 3839.
    const qsizetype length = (i * 7919) % 6000 + 1;
    // The start stays below size - 6001, so start plus length never passes the end of the article.
    // This needs the article to be longer than 6001 characters.
    return article.mid((qsizetype(i) * 3989) % (article.size() - 6001), length);
}

// What seeds a record's draws, as the stream takes it from its id.
QString idName(const QJsonValue& id) {
    // A string id is used as its own text. Any other value is used as its compact JSON text.
    // Wrapping the value in an array and cutting off the brackets yields that text, because
    // QJsonDocument serialises only arrays and objects: 42 becomes "[42]" and then "42", and 7.5
    // becomes "7.5".
    if (id.isString())
        return id.toString();
    const QByteArray array = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

// Each test function gets a fresh program folder holding the supplied database, a few replacement
// pairs and two keywords, and drives the CLI as a separate process.
class TestJsonlStream : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolderFixture> folder_;

    // Arguments for a plain rewrite against this test's database. The options come last, so a file
    // name among them becomes the input.
    QStringList rewrite(const QStringList& options) const {
        return QStringList{u"rewrite"_s, u"--db"_s, folder_->databasePath()} + options;
    }

    // Stream mode with keyword insertion on and base seed 11. Runs are therefore repeatable and
    // can be compared with single-article runs seeded from the same base.
    QStringList jsonl(const QStringList& options = {}) const {
        return rewrite(QStringList{u"--jsonl"_s, u"--keywords"_s, u"--seed"_s, u"11"_s} + options);
    }

private slots:
    // Runs before every test function. Replacing folder_ drops the previous fixture, so no test
    // sees another test's database changes.
    void init() {
        folder_ = std::make_unique<test::ProgramFolderFixture>();
        folder_->installSuppliedDatabase();
        // The first column is the word found and the second its replacement. The pairs chain 终点 to
        // 起点 to 出发点, so 面对终点 coming back as 面临起点 shows that each word is replaced once and not
        // again after replacement. The keys with ids 1 and 4 get keywords, so the keyword draws
        // have something to find.
        test::executeSql(folder_->databasePath(),
                         {u"INSERT INTO contents VALUES ('终点','起点'), ('起点','出发点'), "
                          u"('面对','面临'), ('系统','体系'), ('软件','程序')"_s,
                          u"UPDATE \"key\" SET 关键词='甲' WHERE id=1"_s,
                          u"UPDATE \"key\" SET 关键词='乙' WHERE id=4"_s});
    }

    // Every third record has a numeric id and the rest have string ids, so both kinds must come
    // back unchanged and in input order.
    void records_comeOutInTheirOrder_withAnyNumberOfJobs() {
        QByteArray input;
        for (int i = 0; i < 300; ++i)
            input += record(i % 3 ? QJsonValue(u"r%1"_s.arg(i)) : QJsonValue(i), articlePiece(i));
        const Run one = cli(jsonl({u"--jobs"_s, u"1"_s}), input);
        QCOMPARE(one.status, 0);
        const QList<QJsonObject> written = records(one.out);
        QCOMPARE(written.size(), 300);
        for (int i = 0; i < 300; ++i) {
            const QJsonValue id = written[i][u"id"_s];
            QCOMPARE(id, i % 3 ? QJsonValue(u"r%1"_s.arg(i)) : QJsonValue(i));
            QVERIFY(written[i][u"text"_s].isString());
        }
        // Byte-identical output with 2 and 5 jobs means neither the order nor any record's keyword
        // draws depend on how the records were spread over the workers.
        for (const QString& jobs : {u"2"_s, u"5"_s})
            QCOMPARE(cli(jsonl({u"--jobs"_s, jobs}), input).out, one.out);
    }

    // The text, figures and spans of a record are those of its article
    // rewritten alone with the seed its id gives, whatever its place.
    void eachRecord_isItsArticleRewrittenAlone_withTheSeedOfItsId() {
        // Holds the report file of the single-article runs and is removed when the test ends.
        QTemporaryDir dir;
        // A Chinese string, an integer, a short string and a non-integer number, so both paths of
        // idName are exercised.
        const QList<QJsonValue> ids{QJsonValue(u"文章-1"_s), QJsonValue(42), QJsonValue(u"x"_s),
                                    QJsonValue(7.5)};
        QByteArray input;
        // Each article starts with HTML and a clause of replaceable words and ends with two more
        // replaceable words, so stripping and replacement both have something to change.
        for (int i = 0; i < ids.size(); ++i)
            input +=
                record(ids[i], u"<p>面对终点，</p>\n"_s + articlePiece(i + 1) + u"，软件，系统"_s);
        const QStringList options{u"--strip-html"_s, u"--per-clause"_s};
        const Run stream = cli(jsonl(options + QStringList{u"--report-spans"_s}), input);
        QCOMPARE(stream.status, 0);
        const QList<QJsonObject> written = records(stream.out);
        QCOMPARE(written.size(), ids.size());
        const QString report = dir.filePath(u"report.json"_s);
        for (int i = 0; i < ids.size(); ++i) {
            // Recovers each article as the stream reads it, the text field of line i, and feeds it
            // as UTF-8 to the plain rewrite on standard input.
            const QByteArray article = QJsonDocument::fromJson(input.split('\n')[i])
                                           .object()[u"text"_s]
                                           .toString()
                                           .toUtf8();
            // The seed the stream uses for this record: seedFor of base 11 and the id's name.
            const QString seed = QString::number(rewrite::seedFor(11, idName(ids[i])));
            const Run alone =
                cli(rewrite(options + QStringList{u"--keywords"_s, u"--seed"_s, seed, u"--report"_s,
                                                  report, u"--report-spans"_s}),
                    article);
            QCOMPARE(alone.status, 0);
            // The single run's whole standard output is its rewritten text.
            QCOMPARE(written[i][u"text"_s].toString(), QString::fromUtf8(alone.out));
            // The report is a JSON array. Its first element holds the figures the record must
            // carry under the same keys.
            const QJsonObject figures = QJsonDocument::fromJson(readFile(report))[0].toObject();
            for (const QString& key :
                 {u"replacements"_s, u"entries"_s, u"keywords"_s, u"changeRate"_s, u"spans"_s})
                QCOMPARE(written[i][key], figures[key]);
        }
        QVERIFY(written[0][u"keywords"_s].toInt() > 0);  // the draws count

        // The same records the other way round, among others: each the same.
        QByteArray reversed;
        const QList<QByteArray> lines = input.split('\n');
        // Records go in reverse order, each after an unrelated record, so record i lands at output
        // index 2*(n-1-i)+1. With 4 ids, record 0 lands at index 7 and record 3 at index 1.
        for (qsizetype i = ids.size() - 1; i >= 0; --i)
            reversed += record(u"其他 %1"_s.arg(i), articlePiece(int(i) + 50)) + lines[i] + '\n';
        const QList<QJsonObject> again =
            records(cli(jsonl(options + QStringList{u"--report-spans"_s}), reversed).out);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(again[2 * (ids.size() - 1 - i) + 1], written[i]);
    }

    // Each row holds one bad line, the id the error record must carry, and a piece of the expected
    // message. Invalid UTF-8 gives a null id even though the line names one, while a NUL or a lone
    // surrogate keeps the id.
    void badLines_giveErrorRecords_andTheStreamGoesOn_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("reason");
        const auto row = [](const char* name, const QByteArray& line, const QJsonValue& id,
                            const QString& reason) { QTest::newRow(name) << line << id << reason; };
        row("not JSON", "面对", QJsonValue::Null, u"不是有效的 JSON"_s);
        row("not an object", "[1, 2]", QJsonValue::Null, u"不是 JSON 对象"_s);
        row("cut short", "{\"id\": 1, \"text\": \"面对", QJsonValue::Null, u"不是有效的 JSON"_s);
        row("no id", "{\"text\": \"面对\"}", QJsonValue::Null, u"没有 id"_s);
        row("id of another kind", "{\"id\": [1], \"text\": \"面对\"}", QJsonValue::Null,
            u"没有 id"_s);
        row("no text", "{\"id\": \"a\"}", QJsonValue(u"a"_s), u"没有 text"_s);
        row("text of another kind", "{\"id\": 3, \"text\": 5}", QJsonValue(3), u"没有 text"_s);
        row("invalid UTF-8", "{\"id\": 4, \"text\": \"\xE9\x9D\"}", QJsonValue::Null,
            u"不是有效的 UTF-8"_s);
        row("a NUL character", "{\"id\": 5, \"text\": \"面\\u0000对\"}", QJsonValue(5),
            u"含有空字符"_s);
        row("half a surrogate pair", "{\"id\": 6, \"text\": \"\\ud800面对\"}", QJsonValue(6),
            u"落单的代理项"_s);
    }

    void badLines_giveErrorRecords_andTheStreamGoesOn() {
        QFETCH(QByteArray, line);
        QFETCH(QJsonValue, id);
        QFETCH(QString, reason);
        // Good records before and after the bad line, with a whitespace-only line between them,
        // show that the bad line neither stops the stream nor shifts the records around it.
        const QByteArray input = record(u"before"_s, u"面对终点"_s) + "\n  \t\n" + line + '\n' +
                                 record(u"after"_s, u"面对"_s);
        const Run run = cli(jsonl({u"--jobs"_s, u"2"_s}), input);
        // Status 1 when any line was not rewritten, even though the stream ran to its end.
        // Standard error reports how many lines were affected, here 1.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"有 1 行没有改写"_s), qPrintable(run.err));
        const QList<QJsonObject> written = records(run.out);
        QCOMPARE(written.size(), 3);  // the blank line skipped
        QCOMPARE(written[0][u"text"_s].toString(), u"面临起点"_s);
        QCOMPARE(written[1][u"id"_s], id);
        QVERIFY2(written[1][u"error"_s].toString().contains(reason),
                 qPrintable(written[1][u"error"_s].toString()));
        // An error record carries id and error, but never text.
        QVERIFY(!written[1].contains(u"text"_s));
        QCOMPARE(written[2][u"id"_s].toString(), u"after"_s);
        QCOMPARE(written[2][u"text"_s].toString(), u"面临"_s);
    }

    // Windows line ends and a byte order mark, as editors write them; line
    // breaks inside a text come back as \n, never as a raw line break.
    void crLfLines_andAByteOrderMark_areReadAsLines() {
        // A byte order mark comes before the first record. The CR LF and LF inside the text are
        // escaped by JSON, so the replace below changes only the line ends.
        QByteArray input = "\xEF\xBB\xBF" + record(1, u"面对\r\n终点\n"_s);
        input.replace('\n', "\r\n");
        input += record(2, u"<b>面对</b>"_s).chopped(1);  // the last line without its break
        // The expected keywords count of 0 and the kept <b> tags show that the later --no-keywords
        // and --no-strip-html take effect over jsonl()'s --keywords. With insertion off, the
        // output does not depend on the seed.
        const Run run = cli(jsonl({u"--no-keywords"_s, u"--no-strip-html"_s}), input);
        QCOMPARE(run.status, 0);
        // Every output line ends in a bare LF whatever the input's line ends. The CR LF inside the
        // first text comes back as a single \n. The first text has 面对 and 终点 replaced, which is
        // two replacements.
        QCOMPARE(run.out, QByteArray("{\"id\":1,\"text\":\"面临\\n起点\\n\",\"changeRate\":50,"
                                     "\"entries\":2,\"keywords\":0,\"replacements\":2}\n"
                                     "{\"id\":2,\"text\":\"<b>面临</b>\",\"changeRate\":22.2,"
                                     "\"entries\":1,\"keywords\":0,\"replacements\":1}\n"));
    }

    // Records of many lengths, blank lines and CR LF ends, over several of
    // the blocks the stream is read in, so that lines are cut at every
    // place: each comes out whole, once, in its place.
    void linesAcrossTheBlocksReadAtOnce_comeOutWholeInTheirOrder() {
        QByteArray input;
        int count = 0;
        // Adds records until the input passes 3 MiB. Padding lengths of (count*7919) % 40000 run
        // from 0 to 39999, so the line ends fall at scattered offsets within each block read.
        for (; input.size() < 3 * 1024 * 1024; ++count) {
            const QByteArray padding((count * 7919) % 40000, 'x');
            QByteArray line = record(count, QString::fromLatin1(padding) + u"面对"_s);
            // Every fifth record ends in CR LF.
            if (count % 5 == 0)
                line.replace('\n', "\r\n");
            // Every seventh record is followed by an empty line and a line holding one space, and
            // neither may give a record.
            input += line + (count % 7 == 0 ? "\n \n" : "");
        }
        const Run run = cli(jsonl({u"--no-keywords"_s, u"--jobs"_s, u"2"_s}), input);
        QCOMPARE(run.status, 0);
        const QList<QJsonObject> written = records(run.out);
        // count is one past the last id, so it equals the number of records.
        QCOMPARE(written.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(written[i][u"id"_s].toInt(), i);
            // Only 面对 changes: the x padding matches no entry, and keywords are off.
            QCOMPARE(written[i][u"text"_s].toString(),
                     QString((i * 7919) % 40000, u'x') + u"面临"_s);
        }
    }

    // A file argument, "-" and no argument at all must give the same output. The last two read
    // standard input.
    void theStream_comesFromAFileOrStandardInput() {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"records.jsonl"_s);
        writeFile(file, record(u"a"_s, u"面对"_s));
        const Run fromFile = cli(jsonl({file}));
        QCOMPARE(fromFile.status, 0);
        QCOMPARE(fromFile.out, cli(jsonl({u"-"_s}), readFile(file)).out);
        QCOMPARE(cli(jsonl(), readFile(file)).out, fromFile.out);

        // A missing input file gives status 1, no output, and a message naming the path.
        const QString missing = dir.filePath(u"none.jsonl"_s);
        const Run none = cli(jsonl({missing}));
        QCOMPARE(none.status, 1);
        QVERIFY(none.out.isEmpty());
        QVERIFY2(none.err.contains(missing) && none.err.contains(u"不存在"_s),
                 qPrintable(none.err));
    }

    // A peer that writes a record and waits for its answer gets it while the
    // stream is still open.
    void eachAnswer_isWrittenAsSoonAsItIsInOrder() {
        // Standard input is left open. Each record is written and its answer awaited before the
        // next one is sent, so output held back until end of input would time out here.
        QProcess process;
        process.start(QStringLiteral(ZV_CLI), jsonl());
        QVERIFY(process.waitForStarted());
        for (const QString& text : {u"面对"_s, u"终点"_s}) {
            process.write(record(u"q"_s, text));
            QByteArray answer;
            // Reads until a whole line arrives, or until 30 seconds pass with no new output.
            while (!answer.endsWith('\n') && process.waitForReadyRead(30000))
                answer += process.readAllStandardOutput();
            QVERIFY2(answer.endsWith('\n'), "no answer while the stream is open");
            QCOMPARE(records(answer).size(), 1);
        }
        // Closing standard input ends the stream, and the program must then exit 0.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
    }

    // Options that write per-file output or reports, change how input is decoded, walk folders, or
    // name two inputs. The stream must reject each of them.
    void optionsThatDoNotFitAStream_areUsageErrors_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("output folder") << QStringList{u"--output-dir"_s, u"out"_s, u"a"_s};
        QTest::newRow("output file") << QStringList{u"-o"_s, u"out.jsonl"_s};
        QTest::newRow("report") << QStringList{u"--report"_s, u"r.json"_s};
        QTest::newRow("encoding") << QStringList{u"--encoding"_s, u"gbk"_s};
        QTest::newRow("recursive") << QStringList{u"--recursive"_s};
        QTest::newRow("skip existing") << QStringList{u"--skip-existing"_s};
        QTest::newRow("two files") << QStringList{u"a.jsonl"_s, u"b.jsonl"_s};
    }

    // Status 2 marks a usage error, apart from 1 for a line or file that failed. Nothing reaches
    // standard output, and the message names --jsonl.
    void optionsThatDoNotFitAStream_areUsageErrors() {
        QFETCH(QStringList, options);
        const Run run = cli(jsonl(options));
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(u"--jsonl"_s), qPrintable(run.err));
    }

    // Ten times the records, about 36 MB more of them, leave the peak memory
    // where it was: the stream is never held whole.
    void aLongStream_isNeverHeldWhole() {
        QTemporaryDir dir;
        // Writes count records of at most 604 characters, drawn from 97 different pieces, and
        // measures the CLI's peak on them. A run that fails, or that does not give one output
        // record per input record, aborts the whole test run.
        const auto peakFor = [&](int count) {
            const QString input = dir.filePath(u"in-%1.jsonl"_s.arg(count));
            QFile file(input);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write the stream");
            for (int i = 0; i < count; ++i)
                file.write(record(i, articlePiece(i % 97).left(600) + u"面对终点"_s));
            file.close();
            const QString output = dir.filePath(u"out.jsonl"_s);
            const MeasuredRun run = measuredCli(jsonl({u"--jobs"_s, u"2"_s}), input, output);
            if (run.status != 0 || records(readFile(output)).size() != count)
                qFatal("the stream of %d records did not come through", count);
            return run.peakKilobytes;
        };
        const long shortStream = peakFor(2000);
        const long longStream = peakFor(20000);
        // The tenfold stream may peak at most 8 MiB (8 * 1024 KB) above the short one, which it
        // would exceed if memory grew with the stream's length.
        QVERIFY2(longStream < shortStream + 8 * 1024,
                 qPrintable(u"%1 KB against %2 KB"_s.arg(longStream).arg(shortStream)));
    }

    // A line of 40 MB under a limit of 1 MB: an error record, the next line
    // rewritten, and never more than the limit of it in memory.
    void aLineOverTheLimit_isAnErrorRecord_andNeverHeldWhole() {
        QTemporaryDir dir;
        const QString input = dir.filePath(u"in.jsonl"_s);
        const QString output = dir.filePath(u"out.jsonl"_s);
        // --max-input-mb 1 sets the limit for one line. Both runs use the same options, so their
        // peaks can be compared.
        const QStringList options = jsonl({u"--max-input-mb"_s, u"1"_s});
        writeFile(input, record(1, u"面对"_s) + record(2, u"面对"_s));
        // The baseline peak, taken with two small records.
        const long small = measuredCli(options, input, output).peakKilobytes;
        {
            // Overwrites the input. The file is flushed and closed when it leaves this block,
            // before the measured run.
            QFile file(input);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write the stream");
            // Apart from its size the line is valid JSON, so only the limit can reject it. The
            // text value holds 40 blocks of 1 MiB.
            file.write("{\"id\": 1, \"text\": \"");
            const QByteArray block(1024 * 1024, 'a');
            for (int i = 0; i < 40; ++i)
                file.write(block);
            file.write("\"}\n" + record(2, u"面对"_s));
        }
        const MeasuredRun run = measuredCli(options, input, output);
        QCOMPARE(run.status, 1);
        const QList<QJsonObject> written = records(readFile(output));
        QCOMPARE(written.size(), 2);
        // The error record's id is null, although the line names id 1.
        QCOMPARE(written[0][u"id"_s], QJsonValue(QJsonValue::Null));
        QVERIFY(written[0][u"error"_s].toString().contains(u"超过 1 MB 的上限"_s));
        QCOMPARE(written[1][u"text"_s].toString(), u"面临"_s);
        // The peak may rise at most 6 MiB above the small run, far below the 40 MiB line.
        QVERIFY2(run.peakKilobytes < small + 6 * 1024,
                 qPrintable(u"%1 KB against %2 KB"_s.arg(run.peakKilobytes).arg(small)));
    }
};

QTEST_GUILESS_MAIN(TestJsonlStream)
#include "TestJsonlStream.moc"
