#include "TestSupport.h"
#include "rewrite/LibraryCache.h"
#include "rewrite/LibraryImage.h"
#include "store/WordLibrary.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <functional>

using namespace zv;
using namespace zv::rewrite;
using namespace Qt::StringLiterals;
using Change = std::function<void(const QString& databasePath, store::WordLibrary& own)>;
Q_DECLARE_METATYPE(Change)

namespace {

const QStringList kPairs{u"INSERT INTO contents (ConText, contentkey) VALUES ('面对', '面临')"_s,
                         u"INSERT INTO contents (ConText, contentkey) VALUES ('挫折', '困难')"_s};
const QString kArticle = u"面对挫折"_s;

void runSqliteShell(const QString& databasePath, const QString& sql) {
    QProcess shell;
    shell.start(u"sqlite3"_s, {databasePath, sql});
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
}

std::vector<store::ContentRow> demoRows() {
    return {{u"面对"_s, u"面临"_s}, {u"挫折"_s, u"困难"_s},  {u"困难"_s, std::nullopt},
            {u""_s, u"空"_s},       {std::nullopt, u"无"_s}, {u"起点"_s, u""_s}};
}

}  // namespace

class TestLibraryCache : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolderFixture> folder_;
    QString db_;
    QString compiled_;

    PreparedLibrary prepare() { return prepareLibrary(*store::WordLibrary::open(db_)); }

private slots:
    void init() {
        folder_ = std::make_unique<test::ProgramFolderFixture>();
        folder_->createDatabase(kPairs);
        db_ = folder_->databasePath();
        compiled_ = compiledPathOf(db_);
    }

    void theFirstPreparation_compiles_andTheNext_usesTheCompiledFile() {
        const PreparedLibrary first = prepare();
        QVERIFY(!first.fromCompiledFile);
        QVERIFY(QFile::exists(compiled_));
        const PreparedLibrary second = prepare();
        QVERIFY(second.fromCompiledFile);
        QCOMPARE(second.library->substitute(kArticle), u"面临困难"_s);
    }

    // Whoever changes the library, and however, the compiled file made
    // before is not used again.
    void aChange_makesTheCompiledFileStale_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("added by this program")
            << Change([](const QString&, auto& own) { own.addWord(u"面临"_s, u"遭遇"_s); })
            << u"面临困难"_s;
        QTest::newRow("modified by this program, same length")
            << Change([](const QString&, auto& own) { own.modifyWord(u"挫折"_s, u"难题"_s); })
            << u"面临难题"_s;
        QTest::newRow("modified by another connection") << Change([](const QString& db, auto&) {
            test::executeSql(db,
                             {u"UPDATE contents SET contentkey = '难关' WHERE ConText = '挫折'"_s});
        }) << u"面临难关"_s;
        QTest::newRow("deleted by the sqlite3 shell") << Change([](const QString& db, auto&) {
            runSqliteShell(db, u"DELETE FROM contents WHERE ConText = '挫折'"_s);
        }) << u"面临挫折"_s;
    }
    void aChange_makesTheCompiledFileStale() {
        QFETCH(Change, change);
        QFETCH(QString, expected);
        QVERIFY(!prepare().fromCompiledFile);
        {
            auto own = store::WordLibrary::open(db_);
            change(db_, *own);
        }
        const PreparedLibrary after = prepare();
        QVERIFY(!after.fromCompiledFile);
        QCOMPARE(after.library->substitute(kArticle), expected);
        QVERIFY(prepare().fromCompiledFile);  // and the file is made anew
    }

    // A change that so far lives only in the write-ahead log leaves the
    // database file itself as it was.
    void aChangeInTheWriteAheadLog_makesTheCompiledFileStale() {
        test::executeSql(db_, {u"PRAGMA journal_mode = WAL"_s});
        QVERIFY(!prepare().fromCompiledFile);
        QVERIFY(prepare().fromCompiledFile);  // reading leaves the stamp alone
        const QByteArray before = test::readFile(db_);
        SQLite::Database keeper(db_.toStdString(), SQLite::OPEN_READWRITE);
        keeper.exec("PRAGMA wal_autocheckpoint = 0");
        keeper.exec("UPDATE contents SET contentkey = '面向' WHERE ConText = '面对'");
        QCOMPARE(test::readFile(db_), before);
        const PreparedLibrary after = prepare();
        QVERIFY(!after.fromCompiledFile);
        QCOMPARE(after.library->substitute(kArticle), u"面向困难"_s);
        QVERIFY(prepare().fromCompiledFile);
    }

    void theCache_followsEveryChange_betweenGenerations() {
        auto own = store::WordLibrary::open(db_);
        LibraryCache cache;
        QCOMPARE(cache.get(*own)->substitute(kArticle), u"面临困难"_s);
        test::executeSql(db_,
                         {u"UPDATE contents SET contentkey = '面向' WHERE ConText = '面对'"_s});
        QCOMPARE(cache.get(*own)->substitute(kArticle), u"面向困难"_s);
        own->modifyWord(u"面对"_s, u"应对"_s);
        QCOMPARE(cache.get(*own)->substitute(kArticle), u"应对困难"_s);
    }

    void aLibraryPreparedAhead_isTakenOnlyWhileCurrent() {
        auto own = store::WordLibrary::open(db_);
        {
            LibraryCache cache;
            cache.prepareAhead(db_);
            QCOMPARE(cache.get(*own)->substitute(kArticle), u"面临困难"_s);
        }
        LibraryCache cache;
        cache.prepareAhead(db_);
        own->modifyWord(u"面对"_s, u"应对"_s);  // perhaps while it is being prepared
        QCOMPARE(cache.get(*own)->substitute(kArticle), u"应对困难"_s);
    }

    void aMissingCompiledFile_isMadeAgain() {
        prepare();
        QVERIFY(QFile::remove(compiled_));
        QVERIFY(!prepare().fromCompiledFile);
        QVERIFY(prepare().fromCompiledFile);
    }

    void aBrokenCompiledFile_isNeverUsed_andIsReplaced_data() {
        QTest::addColumn<int>("keep");  // bytes kept; -1: one byte flipped in the middle
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("empty") << 0 << QByteArray();
        QTest::newRow("cut inside the header") << 40 << QByteArray();
        QTest::newRow("cut in half") << -2 << QByteArray();
        QTest::newRow("one byte short") << -3 << QByteArray();
        QTest::newRow("one byte flipped") << -1 << QByteArray();
        QTest::newRow("garbage") << 0 << QByteArray(5000, 'x');
        QTest::newRow("another file's header") << 0 << QByteArray("SQLite format 3\0", 16);
    }
    void aBrokenCompiledFile_isNeverUsed_andIsReplaced() {
        QFETCH(int, keep);
        QFETCH(QByteArray, garbage);
        prepare();
        QByteArray bytes = test::readFile(compiled_);
        if (keep == -1)
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        else if (keep == -2)
            bytes.truncate(bytes.size() / 2);
        else if (keep == -3)
            bytes.chop(1);
        else
            bytes = bytes.left(keep) + garbage;
        test::writeFile(compiled_, bytes);

        const PreparedLibrary prepared = prepare();
        QVERIFY(!prepared.fromCompiledFile);
        QCOMPARE(prepared.library->substitute(kArticle), u"面临困难"_s);
        QVERIFY(prepare().fromCompiledFile);
    }

    // As for a read-only folder: the file cannot be written, and that only
    // means compiling each time.
    void aCompiledFileThatCannotBeWritten_isNoError() {
        QVERIFY(QDir().mkpath(compiled_));  // a folder where the file would go
        for (int i = 0; i < 2; ++i) {
            const PreparedLibrary prepared = prepare();
            QVERIFY(!prepared.fromCompiledFile);
            QCOMPARE(prepared.library->substitute(kArticle), u"面临困难"_s);
        }
        QVERIFY(QFileInfo(compiled_).isDir());
        QCOMPARE(
            QDir(folder_->path() + u"/data"_s).entryList({u"*.tmp"_s}, QDir::Hidden | QDir::Files),
            QStringList());
    }

    // What is written is what is read: the rows, words and replacements of
    // every kind, null and empty ones included.
    void anImage_readBack_rewritesAsTheRowsDo() {
        const auto rows = demoRows();
        const auto image = LibraryImage::compile(rows, {1, 2, 3});
        const auto back = LibraryImage::fromBytes(image->bytes());
        QVERIFY(back);
        QCOMPARE(back->source(), (LibraryImage::Source{1, 2, 3}));
        const SubstitutionLibrary fromRows(rows);
        const SubstitutionLibrary fromImage(back);
        for (const QString& text : {u"面对挫折和起点"_s, u"起点，面对"_s, QString()}) {
            QCOMPARE(fromImage.substitute(text), fromRows.substitute(text));
            QCOMPARE(fromImage.substituteClauses(text), fromRows.substituteClauses(text));
        }
    }

    void anImage_cutAnywhere_isRefused() {
        const auto image = LibraryImage::compile(demoRows());
        const auto bytes = image->bytes();
        for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 7)
            QVERIFY2(!LibraryImage::fromBytes(bytes.first(size)),
                     qPrintable(QString::number(size)));
    }
};

QTEST_GUILESS_MAIN(TestLibraryCache)
#include "TestLibraryCache.moc"
