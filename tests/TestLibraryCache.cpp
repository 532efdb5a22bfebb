#include "ForgedImage.h"
#include "TestSupport.h"
#include "rewrite/LibraryCache.h"
#include "rewrite/LibraryImage.h"
#include "store/Store.h"
#include "util/CheckedStamp.h"

#include <SQLiteCpp/Database.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <functional>

using namespace zv;
using namespace zv::rewrite;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Change = std::function<void(const QString& databasePath, store::Store& own)>;
Q_DECLARE_METATYPE(Change)
using Image = LibraryImage;
using Node = AhoCorasick::Node;
// Puts something where the checked stamp of the compiled file goes.
using MakeStamp = std::function<void(const QString& stampPath, const QString& databasePath)>;
Q_DECLARE_METATYPE(MakeStamp)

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

// A library whose text below meets every table of the image: two rows of
// one word (面对), a replacement that holds a word (困难), fail and output
// links (abc, bc), and a state of ten children found through its hash
// buckets (k0 to k9).
std::vector<store::ContentRow> forgeryRows() {
    std::vector<store::ContentRow> rows{{u"面对"_s, u"面临"_s}, {u"挫折"_s, u"困难"_s},
                                        {u"abc"_s, u"X"_s},     {u"bc"_s, u"Y"_s},
                                        {u"面对"_s, u"应对"_s}, {u"困难"_s, u"难题"_s}};
    for (int i = 0; i < 10; ++i)
        rows.push_back({u"k"_s + QString::number(i), u"K"_s});
    return rows;
}
const QString kForgeryText = u"面对挫折 abc abd kx k5 bc"_s;
const QString kForgeryOutput = u"面临困难 X abd kx K Y"_s;

// Where the numbers worth forging lie in an image, found through the image
// untouched.
class Places {
public:
    explicit Places(const LibraryImage& image) : image_(image), automaton_(image.automaton()) {}
    std::size_t state(std::u16string_view prefix) const {
        AhoCorasick::State s = AhoCorasick::kRoot;
        for (const char16_t c : prefix)
            s = automaton_.next(s, c);
        return std::size_t(s);
    }
    std::size_t word(std::u16string_view text) const {
        return std::size_t(automaton_.numberOf(text));
    }
    // Where a word's rows start among the rows of all words.
    std::size_t rowsOf(std::u16string_view text) const {
        return std::size_t(image_.rowsOfWord(std::int32_t(word(text))).data() -
                           image_.rowsOfWord(0).data());
    }
    std::size_t replacementOf(std::size_t row) const {
        return std::size_t(image_.rows()[row].replacement);
    }
    // Where the words in a string start among the words in all strings.
    std::size_t wordsIn(std::size_t string) const {
        return std::size_t(image_.wordsIn(std::int32_t(string)).data() - image_.wordsIn(0).data());
    }

private:
    const LibraryImage& image_;
    AhoCorasick automaton_;
};
using Forgery = std::function<void(test::ForgedImage&, const Places&)>;

// One number of a table of runs or of items, at a place found in the
// untouched image, set to a value (that may depend on the table).
Forgery number(Image::Section section, std::function<std::size_t(const Places&)> place,
               std::function<std::uint32_t(const test::ForgedImage&, std::size_t)> value) {
    return [=](test::ForgedImage& f, const Places& at) {
        const std::size_t i = place(at);
        f.set<std::uint32_t>(section, i, value(f, i));
    };
}
std::function<std::uint32_t(const test::ForgedImage&, std::size_t)> fixed(std::uint32_t v) {
    return [v](const test::ForgedImage&, std::size_t) { return v; };
}
Forgery row(std::size_t r, std::int32_t Image::Row::*field, std::int32_t value) {
    return [=](test::ForgedImage& f, const Places&) {
        f.change<Image::Row>(Image::kRows, r, [&](Image::Row& row) { row.*field = value; });
    };
}
template <typename Field>
Forgery node(std::u16string_view prefix, Field Node::*field, Field value) {
    return [=](test::ForgedImage& f, const Places& at) {
        f.change<Node>(Image::kNodes, at.state(prefix), [&](Node& n) { n.*field = value; });
    };
}
// A link of a state to another state.
Forgery link(std::u16string_view prefix, AhoCorasick::State Node::*field, std::u16string_view to) {
    return [=](test::ForgedImage& f, const Places& at) {
        const auto target = AhoCorasick::State(at.state(to));
        f.change<Node>(Image::kNodes, at.state(prefix), [&](Node& n) { n.*field = target; });
    };
}
// Every hash bucket, those of the state of k0 to k9 among them.
Forgery everyBucket(std::uint32_t value) {
    return [=](test::ForgedImage& f, const Places&) {
        for (std::size_t i = 0; i < f.count<std::uint32_t>(Image::kBuckets); ++i)
            f.set<std::uint32_t>(Image::kBuckets, i, value);
    };
}
// The children of the state after a prefix's set to end before the
// prefix's own begin.
Forgery childrenEndingBeforeTheyStart(std::u16string_view prefix) {
    return [=](test::ForgedImage& f, const Places& at) {
        f.change<Node>(Image::kNodes, at.state(prefix) + 1, [](Node& n) { n.firstChild = 0; });
    };
}

// How rewriting kForgeryText with an image ends: its output, "damaged",
// "missing replacement", or nothing when it did not end.
std::optional<QString> rewriteOutcome(const std::shared_ptr<const LibraryImage>& image,
                                      bool perClause) {
    return test::finishedWithin(60s, [image, perClause]() -> QString {
        const SubstitutionLibrary library(image);
        try {
            return perClause ? library.substituteClauses(kForgeryText)
                             : library.substitute(kForgeryText);
        } catch (const DamagedImageError&) {
            return u"damaged"_s;
        } catch (const MissingReplacementError&) {
            return u"missing replacement"_s;
        }
    });
}

// What this process has read so far, in bytes, or nothing where the system
// does not tell.
std::optional<qint64> bytesReadSoFar() {
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return std::nullopt;
}

// The mapping of this process that holds `address`, as /proc/self/maps
// gives it: its permissions ("r--s": read-only, shared) and its file.
struct Mapping {
    QByteArray permissions;
    QString file;
};
std::optional<Mapping> mappingOf(const void* address) {
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto at = quintptr(address);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.front().split('-');
        if (fields.size() < 5 || range.size() != 2)
            continue;
        if (at >= range[0].toULongLong(nullptr, 16) && at < range[1].toULongLong(nullptr, 16))
            return Mapping{fields[1], QString::fromLocal8Bit(fields.mid(5).join(' '))};
    }
    return std::nullopt;
}
std::optional<Mapping> mappingOf(const SubstitutionLibrary& library) {
    return mappingOf(library.image().bytes().data());
}

// The compiled file as a test leaves it in place: cut to `keep` bytes
// and followed by `garbage`; -1 flips one byte in the middle, -2 cuts it
// in half, -3 cuts its last byte.
void breakFile(const QString& path, int keep, const QByteArray& garbage) {
    QByteArray bytes = test::readFile(path);
    if (keep == -1)
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
    else if (keep == -2)
        bytes.truncate(bytes.size() / 2);
    else if (keep == -3)
        bytes.chop(1);
    else
        bytes = bytes.left(keep) + garbage;
    test::writeFile(path, bytes);
}

// A library large enough that its compiled file spans many pages, for
// files of other sizes to replace: 3,000 pairs 词10001 → 换10001 and on,
// none a part of another, besides kPairs.
const QString kManyPairs =
    u"WITH RECURSIVE n(i) AS (SELECT 10001 UNION ALL SELECT i + 1 FROM n WHERE i < 13000) "
    "INSERT INTO contents (ConText, contentkey) SELECT '词' || i, '换' || i FROM n"_s;
const QString kManyPairsArticle = u"面对挫折，词12999"_s;

}  // namespace
Q_DECLARE_METATYPE(Forgery)

class TestLibraryCache : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ProgramFolderFixture> folder_;
    QString db_;
    QString compiled_;
    QString stamp_;

    PreparedLibrary prepare() { return prepareLibrary(*store::Store::open(db_)); }

    // As if the stamp had been written a moment after the compiled file
    // last changed, rather than within the same tick of the clock.
    void stampLater() {
        test::setModifiedTime(stamp_,
                              fileVersion(compiled_)->changed + test::kNanosecondsPerSecond);
    }

    // The article rewritten right with a library compiled afresh, and the
    // compiled file made anew.
    void expectCompiledAfresh() {
        const PreparedLibrary prepared = prepare();
        QVERIFY(!prepared.fromCompiledFile);
        QCOMPARE(prepared.library->substitute(kArticle), u"面临困难"_s);
        QVERIFY(prepare().fromCompiledFile);
    }

    static void brokenFiles() {
        QTest::addColumn<int>("keep");  // bytes kept, or as breakFile takes it
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("empty") << 0 << QByteArray();
        QTest::newRow("cut inside the header") << 40 << QByteArray();
        QTest::newRow("cut in half") << -2 << QByteArray();
        QTest::newRow("one byte short") << -3 << QByteArray();
        QTest::newRow("one byte flipped") << -1 << QByteArray();
        QTest::newRow("garbage") << 0 << QByteArray(5000, 'x');
        QTest::newRow("another file's header") << 0 << QByteArray("SQLite format 3\0", 16);
    }

private slots:
    void init() {
        folder_ = std::make_unique<test::ProgramFolderFixture>();
        folder_->createDatabase(kPairs);
        db_ = folder_->databasePath();
        compiled_ = compiledPathOf(db_);
        stamp_ = checkedStampPathOf(compiled_);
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
            auto own = store::Store::open(db_);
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
        auto own = store::Store::open(db_);
        LibraryCache cache;
        QCOMPARE(cache.get(*own)->substitute(kArticle), u"面临困难"_s);
        test::executeSql(db_,
                         {u"UPDATE contents SET contentkey = '面向' WHERE ConText = '面对'"_s});
        QCOMPARE(cache.get(*own)->substitute(kArticle), u"面向困难"_s);
        own->modifyWord(u"面对"_s, u"应对"_s);
        QCOMPARE(cache.get(*own)->substitute(kArticle), u"应对困难"_s);
    }

    void aLibraryPreparedAhead_isTakenOnlyWhileCurrent() {
        auto own = store::Store::open(db_);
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

    void aBrokenCompiledFile_isNeverUsed_andIsReplaced_data() { brokenFiles(); }
    void aBrokenCompiledFile_isNeverUsed_andIsReplaced() {
        QFETCH(int, keep);
        QFETCH(QByteArray, garbage);
        prepare();
        breakFile(compiled_, keep, garbage);
        expectCompiledAfresh();
    }

    // Once a process has read the file's checksum whole, a stamp vouches
    // for it; a write in place since (however soon) leaves the stamp
    // speaking for nothing, and the file is checked whole again.
    void aBrokenCompiledFile_onceCheckedAndStamped_isNeverUsed_data() { brokenFiles(); }
    void aBrokenCompiledFile_onceCheckedAndStamped_isNeverUsed() {
        QFETCH(int, keep);
        QFETCH(QByteArray, garbage);
        prepare();
        QVERIFY(prepare().fromCompiledFile);
        QVERIFY(QFileInfo(stamp_).isFile());
        breakFile(compiled_, keep, garbage);
        expectCompiledAfresh();
    }

    void theChecksum_isReadOnce_thenTakenOnTheStampsWord() {
        QVERIFY(!prepare().fromCompiledFile);
        QVERIFY(!QFileInfo::exists(stamp_));  // the image compiled is not read back
        const PreparedLibrary first = prepare();
        QVERIFY(first.fromCompiledFile);
        QVERIFY(!first.library->image().checkedByStamp());
        QVERIFY(QFileInfo(stamp_).isFile());
        stampLater();
        for (int i = 0; i < 2; ++i) {
            const PreparedLibrary later = prepare();
            QVERIFY(later.fromCompiledFile);
            QVERIFY(later.library->image().checkedByStamp());
            QCOMPARE(later.library->substitute(kArticle), u"面临困难"_s);
        }
    }

    // A stamp names one file: another renamed into its place is checked
    // whole, whatever the stamp says.
    void aFileRenamedIntoPlace_isCheckedWhole_despiteTheStamp() {
        prepare();
        prepare();
        stampLater();
        QVERIFY(prepare().library->image().checkedByStamp());
        QByteArray bytes = test::readFile(compiled_);
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        test::writeFile(compiled_ + u".new"_s, bytes);
        QCOMPARE(::rename(QFile::encodeName(compiled_ + u".new"_s).constData(),
                          QFile::encodeName(compiled_).constData()),
                 0);
        expectCompiledAfresh();
    }

    // The stamp goes through a rename only, never through a link or into
    // another file: the database beside it stays as it was, and a place
    // that cannot take a stamp costs only the checksum at each start.
    void whateverStandsWhereTheStampGoes_theDatabaseIsUntouched_data() {
        QTest::addColumn<MakeStamp>("make");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("a symbolic link to the database")
            << MakeStamp(
                   [](const QString& stamp, const QString& db) { QVERIFY(QFile::link(db, stamp)); })
            << true;
        QTest::newRow("a FIFO") << MakeStamp([](const QString& stamp, const QString&) {
            QCOMPARE(::mkfifo(QFile::encodeName(stamp).constData(), 0600), 0);
        }) << true;
        QTest::newRow("a folder") << MakeStamp([](const QString& stamp, const QString&) {
            QVERIFY(QDir().mkdir(stamp));
        }) << false;
        QTest::newRow("garbage") << MakeStamp([](const QString& stamp, const QString&) {
            test::writeFile(stamp, QByteArray(64, 'x'));
        }) << true;
    }
    void whateverStandsWhereTheStampGoes_theDatabaseIsUntouched() {
        QFETCH(MakeStamp, make);
        QFETCH(bool, stamped);
        prepare();
        make(stamp_, db_);
        const QByteArray database = test::readFile(db_);
        const QString db = db_;
        for (int i = 0; i < 2; ++i) {
            const auto rewritten = test::finishedWithin(60s, [db] {
                const PreparedLibrary prepared = prepareLibrary(*store::Store::open(db));
                return std::pair(prepared.fromCompiledFile, prepared.library->substitute(kArticle));
            });
            QVERIFY2(rewritten, "the preparation waited on what stands where the stamp goes");
            QVERIFY(rewritten->first);
            QCOMPARE(rewritten->second, u"面临困难"_s);
        }
        QCOMPARE(test::readFile(db_), database);
        QCOMPARE(QFileInfo(stamp_).isFile() && !QFileInfo(stamp_).isSymLink(), stamped);
        QCOMPARE(
            QDir(folder_->path() + u"/data"_s).entryList({u"*.tmp"_s}, QDir::Hidden | QDir::Files),
            QStringList());
    }

    // The bytes of an image read back are the file's own pages, shared by
    // every process: nothing is copied, and only what is used is read. The
    // window's cache, prepared ahead or not, takes the same way.
    void aLibraryFromItsCompiledFile_isAReadOnlySharedMappingOfIt() {
        const PreparedLibrary compiled = prepare();
        QVERIFY(!compiled.fromCompiledFile);
        const QString file = QFileInfo(compiled_).canonicalFilePath();
        const auto inMemory = mappingOf(*compiled.library);
        QVERIFY(inMemory);
        QVERIFY(inMemory->file != file);
        const PreparedLibrary opened = prepare();
        QVERIFY(opened.fromCompiledFile);
        const auto ofFile = mappingOf(*opened.library);
        QVERIFY(ofFile);
        QCOMPARE(ofFile->file, file);
        QCOMPARE(ofFile->permissions, QByteArray("r--s"));
        auto own = store::Store::open(db_);
        for (const bool ahead : {false, true}) {
            LibraryCache cache;
            if (ahead)
                cache.prepareAhead(db_);
            const auto library = cache.get(*own);
            QCOMPARE(mappingOf(*library)->file, file);
            QCOMPARE(library->substitute(kArticle), u"面临困难"_s);
        }
    }

    // The compiled file is replaced by a rename only: a library prepared
    // from it before goes on rewriting as it did, from the file it mapped,
    // whatever the size of the file that took its name; a library prepared
    // since rewrites with the change.
    void aLibraryInUse_isUnmovedByTheCompiledFileReplacingItsFile_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("rewritten");
        QTest::addColumn<int>("sizeAgainstBefore");  // -1 smaller, 0 the same, 1 larger
        const QString toYingdui =
            u"UPDATE contents SET contentkey = '应对' WHERE ConText = '面对'; "_s;
        QTest::newRow("smaller") << toYingdui + u"DELETE FROM contents WHERE ConText LIKE '词%'"_s
                                 << u"应对困难，词12999"_s << -1;
        QTest::newRow("the same size") << toYingdui << u"应对困难，换12999"_s << 0;
        QTest::newRow("larger") << toYingdui + QString(kManyPairs)
                                                   .replace(u"10001"_s, u"20001"_s)
                                                   .replace(u"13000"_s, u"23000"_s)
                                << u"应对困难，换12999"_s << 1;
    }
    void aLibraryInUse_isUnmovedByTheCompiledFileReplacingItsFile() {
        QFETCH(QString, change);
        QFETCH(QString, rewritten);
        QFETCH(int, sizeAgainstBefore);
        test::executeSql(db_, {kManyPairs});
        prepare();
        const PreparedLibrary holder = prepare();
        QVERIFY(holder.fromCompiledFile);
        const QString before = holder.library->substitute(kManyPairsArticle);
        QCOMPARE(before, u"面临困难，换12999"_s);
        const qint64 sizeBefore = QFileInfo(compiled_).size();

        test::executeSql(db_, {change});
        QVERIFY(!prepare().fromCompiledFile);
        const PreparedLibrary renewed = prepare();
        QVERIFY(renewed.fromCompiledFile);
        const qint64 sizeAfter = QFileInfo(compiled_).size();
        QCOMPARE(int(sizeAfter > sizeBefore) - int(sizeAfter < sizeBefore), sizeAgainstBefore);

        QCOMPARE(renewed.library->substitute(kManyPairsArticle), rewritten);
        QCOMPARE(holder.library->substitute(kManyPairsArticle), before);
        QCOMPARE(holder.library->substituteClauses(kManyPairsArticle), before);
        QVERIFY(mappingOf(*holder.library)->file.endsWith(u" (deleted)"_s));
    }

    // As for a read-only folder and no cache folder of the user's: the file
    // cannot be written anywhere, and that only means compiling each time.
    void aCompiledFileThatCannotBeWritten_isNoError() {
        QVERIFY(QDir().mkpath(compiled_));  // a folder where the file would go
        const QString notAFolder = folder_->path() + u"/cache-is-a-file"_s;
        test::writeFile(notAFolder, "x");
        qputenv("XDG_CACHE_HOME", notAFolder.toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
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

    // Wrong numbers in an image with a valid checksum, each where it is
    // used: the rewrite ends with DamagedImageError, in both modes, and
    // never reads outside the image or loops.
    void aForgedImage_failsTheRewrite_neverCrashesNorHangs_data() {
        using S = Image;
        QTest::addColumn<Forgery>("forge");
        const auto of = [](std::u16string_view text) {
            return [text](const Places& at) { return at.word(text); };
        };
        const auto after = [](std::u16string_view text) {
            return [text](const Places& at) { return at.word(text) + 1; };
        };
        const auto rowsOf = [](std::u16string_view text) {
            return [text](const Places& at) { return at.rowsOf(text); };
        };
        const auto next = [](std::uint32_t plus) {
            return [plus](const test::ForgedImage& f, std::size_t i) {
                return f.get<std::uint32_t>(S::kRowsOfWordStarts, i + 1) + plus;
            };
        };
        const auto wordsInReplacementOfRow1 = [](const Places& at) {
            return at.wordsIn(at.replacementOf(1));
        };
        QTest::newRow("a row's word beyond the words") << row(0, &S::Row::word, 0x7fffffff);
        QTest::newRow("a row's word below zero") << row(0, &S::Row::word, -3);
        QTest::newRow("a row's replacement beyond the strings")
            << row(0, &S::Row::replacement, 0x7fffffff);
        QTest::newRow("a row's replacement below -1") << row(0, &S::Row::replacement, -5);
        QTest::newRow("a row number beyond the rows")
            << number(S::kRowsOfWord, rowsOf(u"面对"), fixed(0x7fffffff));
        QTest::newRow("a row listed under a word not its own")
            << number(S::kRowsOfWord, rowsOf(u"面对"), fixed(1));
        QTest::newRow("the rows of a word out of order")
            << Forgery([](test::ForgedImage& f, const Places& at) {
                   f.set<std::int32_t>(S::kRowsOfWord, at.rowsOf(u"面对"), 4);
                   f.set<std::int32_t>(S::kRowsOfWord, at.rowsOf(u"面对") + 1, 0);
               });
        QTest::newRow("a run of rows past its section")
            << number(S::kRowsOfWordStarts, after(u"abc"), fixed(0x7fffffff));
        QTest::newRow("a run of rows ending before it starts")
            << number(S::kRowsOfWordStarts, of(u"面对"), next(1));
        QTest::newRow("a word's units past their section")
            << number(S::kStringStarts, after(u"面对"), fixed(0x7fffffff));
        QTest::newRow("an empty word") << number(
            S::kStringStarts, after(u"面对"), [](const test::ForgedImage& f, std::size_t i) {
                return f.get<std::uint32_t>(S::kStringStarts, i - 1);
            });
        QTest::newRow("a word of a replacement beyond the words")
            << number(S::kWordsIn, wordsInReplacementOfRow1, fixed(0x7fffffff));
        QTest::newRow("a run of words in a replacement past its section") << number(
            S::kWordsInStarts, [](const Places& at) { return at.replacementOf(1) + 1; },
            fixed(0x7fffffff));
        QTest::newRow("a root transition to no state") << number(
            S::kRootNext, [](const Places&) { return std::size_t(u'a'); }, fixed(0x7fffffff));
        QTest::newRow("a root transition below zero") << number(
            S::kRootNext, [](const Places&) { return std::size_t(u'a'); }, fixed(0xfffffffe));
        QTest::newRow("children beyond the states")
            << node(u"a", &Node::firstChild, std::uint32_t(0x7fffffff));
        QTest::newRow("children ending before they start") << childrenEndingBeforeTheyStart(u"a");
        QTest::newRow("a fail link to itself") << link(u"abc", &Node::fail, u"abc");
        QTest::newRow("a fail link pointing forward") << link(u"ab", &Node::fail, u"abc");
        QTest::newRow("an output link that loops") << link(u"bc", &Node::output, u"abc");
        QTest::newRow("an output link to a state that ends no word")
            << link(u"abc", &Node::output, u"ab");
        QTest::newRow("a state's word beyond the words")
            << node(u"abc", &Node::word, std::int32_t(0x7fffffff));
        QTest::newRow("hash buckets without an empty one") << everyBucket(1);
        QTest::newRow("a hash bucket naming no state") << everyBucket(0x7fffffff);
        QTest::newRow("a state of many children without hash buckets") << Forgery(
            [](test::ForgedImage& f, const Places&) { f.emptySection(Image::kBuckets); });
    }
    void aForgedImage_failsTheRewrite_neverCrashesNorHangs() {
        QFETCH(Forgery, forge);
        const auto pristine = LibraryImage::compile(forgeryRows());
        QCOMPARE(rewriteOutcome(pristine, false), std::optional(kForgeryOutput));
        test::ForgedImage forged(*pristine);
        forge(forged, Places(*pristine));
        for (const bool perClause : {false, true}) {
            const auto image = forged.image();
            QVERIFY(image);  // its header and section bounds hold
            QCOMPARE(rewriteOutcome(image, perClause), std::optional(u"damaged"_s));
            // and it is not used again, whatever the text
            QVERIFY(image->isSetAside());
            QVERIFY_THROWS_EXCEPTION(DamagedImageError,
                                     SubstitutionLibrary(image).substitute(u"x"_s));
        }
    }

    // The file of an image found damaged goes, but only while it is the
    // file that was read; the window's cache then prepares the library
    // again, from the rows.
    void aForgedCompiledFile_isRemoved_andTheCacheCompilesAfresh() {
        prepare();
        const QByteArray good = test::readFile(compiled_);
        const QByteArray forged = test::withEveryRowsWordOutOfRange(good);
        test::writeFile(compiled_, forged);
        auto own = store::Store::open(db_);
        LibraryCache cache;
        const auto damaged = cache.get(*own);
        QVERIFY(damaged->image().file() == compiled_);
        QVERIFY(QFile::exists(stamp_));  // its checksum holds
        try {
            damaged->substitute(kArticle);
            QFAIL("the forged file was used");
        } catch (const DamagedImageError& e) {
            QCOMPARE(e.file(), compiled_);
            QVERIFY(e.fileGone());
        }
        QVERIFY(!QFile::exists(compiled_));
        QVERIFY(!QFile::exists(stamp_));
        const auto again = cache.get(*own);
        QVERIFY(again != damaged);
        QCOMPARE(again->substitute(kArticle), u"面临困难"_s);
        QVERIFY(prepare().fromCompiledFile);

        // Read, then replaced by another process before the damage shows:
        // the file there now stays.
        test::writeFile(compiled_, forged);
        const PreparedLibrary read = prepare();
        QVERIFY(read.fromCompiledFile);
        test::writeFile(compiled_ + u".new"_s, good);
        QCOMPARE(::rename(QFile::encodeName(compiled_ + u".new"_s).constData(),
                          QFile::encodeName(compiled_).constData()),
                 0);
        QVERIFY_THROWS_EXCEPTION(DamagedImageError, read.library->substitute(kArticle));
        QCOMPARE(test::readFile(compiled_), good);
        QVERIFY(prepare().fromCompiledFile);
    }

    // Nothing waits on a FIFO where the compiled file goes: the library is
    // compiled, and the FIFO replaced by a file, never written into.
    void aFifoInPlaceOfTheCompiledFile_isNotWaitedOn() {
        const QByteArray fifo = QFile::encodeName(compiled_);
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const QString db = db_;
        const auto rewritten = test::finishedWithin(60s, [db] {
            return prepareLibrary(*store::Store::open(db)).library->substitute(kArticle);
        });
        if (!rewritten) {
            // A writer at the other end lets the preparation left behind go on.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            QFAIL("the preparation waited on the FIFO");
        }
        QCOMPARE(*rewritten, u"面临困难"_s);
        QVERIFY(QFileInfo(compiled_).isFile());
        QVERIFY(prepare().fromCompiledFile);
    }

    // Only the header of a file is read unless it gives the file's size: a
    // huge file there costs nothing but the compiling.
    void aFileOfAnotherSizeThanItsHeaderSays_isRefused_afterItsHeader_data() {
        QTest::addColumn<qint64>("fileBeyondImage");    // the file's bytes past the image
        QTest::addColumn<qint64>("headerBeyondImage");  // the size in its header, past the image
        QTest::newRow("a file longer than its header says") << qint64(8 << 20) << qint64(0);
        QTest::newRow("a file shorter than its header says") << qint64(8 << 20) << qint64(16 << 20);
    }
    void aFileOfAnotherSizeThanItsHeaderSays_isRefused_afterItsHeader() {
        QFETCH(qint64, fileBeyondImage);
        QFETCH(qint64, headerBeyondImage);
        prepare();
        QByteArray bytes = test::readFile(compiled_);
        const qsizetype imageSize = bytes.size();
        if (headerBeyondImage > 0) {
            test::ForgedImage grown(bytes);
            grown.bytes().append(QByteArray(headerBeyondImage, '\0'));
            bytes = grown.sealed();  // the header now claims the larger size
        }
        bytes.resize(imageSize + fileBeyondImage, '\0');
        test::writeFile(compiled_, bytes);

        const auto before = bytesReadSoFar();
        if (!before)
            QSKIP("the system does not tell how much a process read");
        QVERIFY(!LibraryImage::openFile(compiled_, store::stampOf(db_)->values));
        QVERIFY2(*bytesReadSoFar() - *before < 64 * 1024,
                 qPrintable(QString::number(*bytesReadSoFar() - *before)));
        const PreparedLibrary prepared = prepare();
        QVERIFY(!prepared.fromCompiledFile);
        QCOMPARE(prepared.library->substitute(kArticle), u"面临困难"_s);
        QVERIFY(prepare().fromCompiledFile);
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
