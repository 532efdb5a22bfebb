/*
 * Tests Store, which is opened by path with Store::open, optionally read-only. The tests cover
 * reading the contents, key and seting tables as rows of optional text, and turning content rows
 * into display entries with wordEntry. They also cover refusing anything that is not the library
 * with a StoreError whose kind, message and detail name the cause, upgrading schema version 1 to
 * kSchemaVersion, and keeping protected words and preferences. Failed opens, upgrades and writes
 * must leave the file's bytes as they were. Most tests build a library in a ProgramFolderFixture
 * from SQL statements or copy in the supplied one.
 */
#include "TestSupport.h"
#include "store/Store.h"
#include "store/WordEntry.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zv;
using namespace Qt::StringLiterals;
using namespace zv::store;
using Kind = StoreError::Kind;

// Registers the two enums with Qt's meta-type system, so they can serve as columns in the
// data-driven tests below.
Q_DECLARE_METATYPE(zv::store::StoreError::Kind)
Q_DECLARE_METATYPE(zv::store::Store::Access)

namespace {

// A null ConText is shown as "<null>", so a missing value differs from an empty string when lists
// are compared.
QStringList conTexts(const std::vector<ContentRow>& rows) {
    QStringList out;
    for (const auto& row : rows)
        out << row.conText.value_or(QStringLiteral("<null>"));
    return out;
}

}  // namespace

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void suppliedDatabase_holdsTheFixedRowsAndTheDemoWordPairs() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        const auto store = Store::open(folder.databasePath());

        QCOMPARE(store->schemaVersion(), kSchemaVersion);
        const auto contents = store->readContents();
        QCOMPARE(conTexts(contents),
                 QStringList({u"面对"_s, u"挫折"_s, u"战胜"_s, u"失败"_s, u"起点"_s, u"终点"_s,
                              u"无论"_s, u"个人"_s, u"还是"_s, u"告诉"_s, u"必然"_s, u"预示"_s,
                              u"灿烂"_s, u"明天"_s, u"朋友"_s, u"微笑"_s}));
        // The fields are optional, and dereferencing them also asserts that these rows have a
        // contentKey.
        QCOMPARE(*contents[4].contentKey, u"出发点"_s);
        QCOMPARE(*contents[5].contentKey, u"起点"_s);

        const auto keys = store->readKeyRows();
        // Five key rows with ids 1 to 5 and empty keyword and link; only row 1's ppv is checked,
        // as "20".
        QCOMPARE(keys.size(), size_t(5));
        for (size_t i = 0; i < keys.size(); ++i) {
            QCOMPARE(*keys[i].id, QString::number(i + 1));
            QCOMPARE(*keys[i].keyword, QString());
            QCOMPARE(*keys[i].link, QString());
        }
        QCOMPARE(*keys[0].ppv, u"20"_s);

        const auto switches = store->readSetingRows();
        QCOMPARE(switches.size(), size_t(3));
        for (size_t i = 0; i < switches.size(); ++i) {
            QCOMPARE(*switches[i].id, QString::number(i + 1));
            QCOMPARE(*switches[i].num, u"0"_s);
        }
    }

    void readContents_returnsRowsInTheOrderTheyWereAdded() {
        test::ProgramFolderFixture folder;
        // Inserting b, a, c, then deleting a and adding it back gives b, c, a: rows come in the
        // order they were added, not sorted, and a re-added row goes to the end.
        folder.createDatabase({u"INSERT INTO contents VALUES ('b','1'),('a','2'),('c','3')"_s,
                               u"DELETE FROM contents WHERE ConText='a'"_s,
                               u"INSERT INTO contents VALUES ('a','4')"_s});
        QCOMPARE(conTexts(Store::open(folder.databasePath())->readContents()),
                 QStringList({u"b"_s, u"c"_s, u"a"_s}));
    }

    void readContents_ofAnEmptyTable_isEmpty() {
        test::ProgramFolderFixture folder;
        folder.createDatabase();
        QVERIFY(Store::open(folder.databasePath())->readContents().empty());
    }

    void values_readAsTheTextTheProgramShows() {
        test::ProgramFolderFixture folder;
        // These rows test how values are read: NULL reads as an empty optional, padded text keeps
        // its spaces, and numbers read as their text, so 12 becomes "12".
        folder.createDatabase({
            u"INSERT INTO contents VALUES (NULL, ' 带空格 ')"_s,
            u"INSERT INTO contents VALUES ('it''s', 12)"_s,
            u"INSERT INTO \"key\" VALUES (' 1 ', NULL, 'http://a.example/', 2.5)"_s,
            u"INSERT INTO \"key\" VALUES (2, '', '', 7)"_s,
        });
        const auto store = Store::open(folder.databasePath());
        const auto contents = store->readContents();
        QVERIFY(!contents[0].conText);
        QCOMPARE(*contents[0].contentKey, u" 带空格 "_s);
        QCOMPARE(*contents[1].conText, u"it's"_s);
        QCOMPARE(*contents[1].contentKey, u"12"_s);

        const auto keys = store->readKeyRows();
        QCOMPARE(*keys[0].id, u"1"_s);  // the INTEGER column took ' 1 ' as the number 1
        QVERIFY(!keys[0].keyword);
        QCOMPARE(*keys[0].ppv, u"2.5"_s);
        QCOMPARE(*keys[1].ppv, u"7"_s);  // a whole number in a REAL column
    }

    void displayForm_joinsTrimmedFieldsWithOneSpace_data() {
        QTest::addColumn<QString>("conText");
        QTest::addColumn<QString>("contentKey");
        QTest::addColumn<QString>("display");
        QTest::newRow("plain") << u"面对"_s << u"面临"_s << u"面对 面临"_s;
        QTest::newRow("blanks around the word") << u"  面对  "_s << u"面临"_s << u"面对 面临"_s;
        // Two empty fields still give a single space, the separator with nothing on either side.
        QTest::newRow("both empty") << QString() << QString() << u" "_s;
        // The "<null>" row becomes an empty FieldText, and the word then counts as empty, giving "
        // x".
        QTest::newRow("null word") << u"<null>"_s << u"x"_s << u" x"_s;
        QTest::newRow("inner space stays") << u"a b"_s << u"c"_s << u"a b c"_s;
    }
    void displayForm_joinsTrimmedFieldsWithOneSpace() {
        QFETCH(QString, conText);
        QFETCH(QString, contentKey);
        QFETCH(QString, display);
        // Trimming happens only in display; original holds the word exactly as it was read.
        const FieldText word = conText == u"<null>" ? FieldText() : FieldText(conText);
        const WordEntry entry = wordEntry({word, contentKey});
        QCOMPARE(entry.display, display);
        QCOMPARE(entry.original, word);
    }

    void open_refusesWhatIsNotTheWordLibrary_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("garbage file") << QStringList() << QByteArray(4096, 'x') << Kind::NotDatabase
                                      << u"不是 SQLite 数据库"_s;
        QTest::newRow("text file") << QStringList() << QByteArray("面对 面临\n")
                                   << Kind::NotDatabase << u"不是 SQLite 数据库"_s;
        QTest::newRow("no contents table") << QStringList{u"CREATE TABLE other (x)"_s}
                                           << QByteArray() << Kind::MissingTable << u"contents"_s;
        QTest::newRow("no ConText column")
            << QStringList{u"CREATE TABLE contents (word TEXT, contentkey TEXT)"_s} << QByteArray()
            << Kind::MissingColumn << u"ConText"_s;
        QTest::newRow("no contentkey column")
            << QStringList{u"CREATE TABLE contents (ConText TEXT)"_s} << QByteArray()
            << Kind::MissingColumn << u"contentkey"_s;
    }
    void open_refusesWhatIsNotTheWordLibrary() {
        QFETCH(QStringList, statements);
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QFETCH(QString, named);
        test::ProgramFolderFixture folder;
        // A row either writes raw bytes in place of the library or builds it from SQL.
        if (statements.isEmpty())
            folder.writeDatabaseBytes(bytes);
        else
            test::executeSql(folder.databasePath(), statements);
        const QByteArray before = folder.databaseBytes();

        try {
            // The open and the first read are both inside the try, so the refusal may come from
            // either one.
            Store::open(folder.databasePath())->readContents();
            QFAIL("the file was accepted");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), kind);
            QVERIFY2(e.message().contains(folder.databasePath()), qPrintable(e.message()));
            QVERIFY2(e.detail().contains(named), qPrintable(e.detail()));
        }
        // The refused file's bytes are unchanged.
        QCOMPARE(folder.databaseBytes(), before);
    }

    void upgrade_bringsAnOlderFileUpToDate_onceAndWhole() {
        test::ProgramFolderFixture folder;
        folder.createDatabase({u"INSERT INTO contents VALUES ('a', 'b')"_s});
        const auto store = Store::open(folder.databasePath());
        // An older file stays at version 1 when opened, and reading protected words or preferences
        // before an upgrade gives empty results rather than failing.
        QCOMPARE(store->schemaVersion(), 1);
        QCOMPARE(store->protectedWords(), QStringList());  // read as it is
        QVERIFY(!store->preference(u"x"_s));
        store->upgrade();
        QCOMPARE(store->schemaVersion(), 2);
        // A second upgrade of a file already at version 2 changes nothing.
        store->upgrade();
        QCOMPARE(store->schemaVersion(), 2);
        QCOMPARE(conTexts(store->readContents()), QStringList{u"a"_s});
        store->setPreference(u"x"_s, u"1"_s);
        QCOMPARE(store->preference(u"x"_s).value_or(QString()), u"1"_s);
    }

    // An upgrade that cannot finish leaves the file exactly as it was: here
    // a table of the user's own has the name a new one needs.
    void upgrade_thatFails_leavesTheFileAsItWas() {
        test::ProgramFolderFixture folder;
        folder.createDatabase({u"CREATE TABLE preferences (mine TEXT)"_s});
        const QByteArray before = folder.databaseBytes();
        {
            const auto store = Store::open(folder.databasePath());
            QVERIFY_THROWS_EXCEPTION(StoreError, store->upgrade());
            // Adding protected words upgrades the file first, as shown further down, so it fails
            // here too, and the version stays 1.
            QVERIFY_THROWS_EXCEPTION(StoreError, store->addProtectedWords({u"a"_s}));
            QCOMPARE(store->schemaVersion(), 1);
        }
        // The store is destroyed at the end of the block, before the bytes are compared.
        QCOMPARE(folder.databaseBytes(), before);
    }

    void aFileOfANewerVersion_isRefused_untouched_data() {
        QTest::addColumn<Store::Access>("access");
        QTest::newRow("for writing") << Store::Access::ReadWrite;
        QTest::newRow("for reading") << Store::Access::ReadOnly;
    }
    void aFileOfANewerVersion_isRefused_untouched() {
        QFETCH(Store::Access, access);
        test::ProgramFolderFixture folder;
        // Version 3 is refused with TooNew, both for writing and for reading, and the message
        // names the version.
        folder.createDatabase({u"PRAGMA user_version = 3"_s});
        const QByteArray before = folder.databaseBytes();
        try {
            Store::open(folder.databasePath(), access);
            QFAIL("opened");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), Kind::TooNew);
            QVERIFY2(e.message().contains(u"更新版本"_s) && e.message().contains(u"版本 3"_s),
                     qPrintable(e.message()));
        }
        QCOMPARE(folder.databaseBytes(), before);
    }

    void protectedWords_keepTheirOrder_andComeOnce() {
        test::ProgramFolderFixture folder;
        folder.createDatabase();
        const auto store = Store::open(folder.databasePath());
        // Adding 品牌, 关键词, 品牌 and an empty string counts 2: the repeated word and the empty one are
        // not added.
        QCOMPARE(store->addProtectedWords({u"品牌"_s, u"关键词"_s, u"品牌"_s, QString()}), 2);
        QCOMPARE(store->schemaVersion(), 2);  // adding upgraded the file
        // 关键词 is already present, so only 站长 counts; removal then counts only the word that was
        // there.
        QCOMPARE(store->addProtectedWords({u"关键词"_s, u"站长"_s}), 1);
        QCOMPARE(store->protectedWords(), (QStringList{u"品牌"_s, u"关键词"_s, u"站长"_s}));
        QCOMPARE(store->removeProtectedWords({u"关键词"_s, u"没有"_s}), 1);
        // A fresh read-only open shows the changes were stored in the file, in the order they were
        // added.
        QCOMPARE(Store::open(folder.databasePath(), Store::Access::ReadOnly)->protectedWords(),
                 (QStringList{u"品牌"_s, u"站长"_s}));
    }

    void open_ofAMissingFile_createsNothing() {
        test::ProgramFolderFixture folder;
        try {
            Store::open(folder.databasePath());
            QFAIL("a missing file was opened");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), Kind::Missing);
            QVERIFY(e.message().contains(folder.databasePath()));
            QVERIFY(e.message().contains(u"文件不存在"_s));
        }
        // A failed open of a missing path creates no file there.
        QVERIFY(!QFile::exists(folder.databasePath()));
    }

    void aWriteCutShortByAKill_isRolledBack_whenTheLibraryIsNextRead() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        // The killed write is rolled back when the file is next opened: the 16 supplied rows
        // remain and no -journal file is left.
        test::killWriterMidTransaction(folder.databasePath());
        const auto library = Store::open(folder.databasePath(), Store::Access::ReadOnly);
        QCOMPARE(library->readContents().size(), size_t(16));
        QVERIFY(!QFile::exists(folder.databasePath() + u"-journal"_s));
    }

    void aReaderOfAWriteAheadLog_leavesNoFilesBehind() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        // After a read-only store of a WAL-mode file is destroyed, the data folder holds only the
        // library and wins.ini, so no -wal or -shm file is left.
        test::executeSql(folder.databasePath(), {u"PRAGMA journal_mode = WAL"_s});
        {
            const auto library = Store::open(folder.databasePath(), Store::Access::ReadOnly);
            QCOMPARE(library->readContents().size(), size_t(16));
        }
        QCOMPARE(QDir(folder.path() + u"/data"_s).entryList(QDir::Files),
                 QStringList({u"LikeWords.db"_s, u"wins.ini"_s}));
    }

    void aReadOnlyConnection_neverWrites() {
        test::ProgramFolderFixture folder;
        folder.installSuppliedDatabase();
        const auto library = Store::open(folder.databasePath(), Store::Access::ReadOnly);
        // A write through a read-only store throws, and the row count stays 16.
        QVERIFY_THROWS_EXCEPTION(StoreError, library->addWord(u"新"_s, u"词"_s));
        QCOMPARE(library->readContents().size(), size_t(16));
    }

    void aFullDisk_isNamed_andNothingIsWritten() {
        const test::SmallDisk disk(64 * 1024);
        if (!disk.mounted())
            QSKIP("cannot mount a small disk here (needs root)");
        const QString path = disk.path() + u"/LikeWords.db"_s;
        QVERIFY(QFile::copy(QStringLiteral(ZV_SUPPLIED_DB), path));
        const auto store = Store::open(path);
        // 40000 characters of 长 take 120000 bytes in UTF-8, more than the whole 64 KiB disk, so
        // the write cannot fit.
        const QString longWord(40000, u'长');
        try {
            store->addWord(longWord, longWord);
            QFAIL("the write went through");
        } catch (const StoreError& e) {
            QCOMPARE(e.kind(), Kind::DiskFull);
            QVERIFY2(e.message().contains(u"磁盘已满"_s), qPrintable(e.message()));
        }
        // The store is still usable after the failure and holds only the 16 supplied rows.
        QCOMPARE(store->readContents().size(), size_t(16));
    }

    void open_ofAFolder_isRefused() {
        test::ProgramFolderFixture folder;
        // A folder at the library's path is refused like any other file that is not the library.
        QVERIFY(QDir().mkpath(folder.databasePath()));
        QVERIFY_THROWS_EXCEPTION(StoreError, Store::open(folder.databasePath()));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestStore)
#include "TestStore.moc"
