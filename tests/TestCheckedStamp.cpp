/*
 * Checks the checked stamp, a file beside a cache file that records that file's version (device,
 * inode, size, modification and change times) and a checksum. It must vouch only while all of
 * these match and its own modification time is later than the file's change time. init writes a
 * 5000-byte file and a stamp for it one second after its last change. The data-driven case then
 * alters the query or the stamp on disk through an Alter and asks checkedStampVouchesFor. Further
 * tests cover every byte of the stamp, a FIFO, a symbolic link, an unwritable path and removal.
 */
#include "TestSupport.h"
#include "util/CheckedStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace zv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// kSecond is one second in the nanosecond units of FileVersion's times, so the arithmetic below
// moves whole seconds. kChecksum is just a fixed value for the stamp to record.
constexpr std::int64_t kSecond = test::kNanosecondsPerSecond;
constexpr std::uint64_t kChecksum = 0x0123456789abcdefull;

// What a reader asks the stamp about, which a case may change, and the
// files it may change.
struct Query {
    QString file;
    QString stamp;
    // The file's identity, size and times as fileVersion read them in init. A row may change any
    // of these before asking.
    FileVersion version;
    std::uint64_t checksum = kChecksum;
};
using Alter = std::function<void(Query&)>;

// Builds an Alter that adds one to the chosen int64 field of the version, through a pointer to
// member; for a time field that is one nanosecond.
Alter field(std::int64_t FileVersion::*of) {
    return [of](Query& q) { q.version.*of += 1; };
}

// The stamp's bytes changed in place, its time kept later than the file's.
Alter stampBytes(std::function<void(QByteArray&)> change) {
    return [change](Query& q) {
        QByteArray bytes = test::readFile(q.stamp);
        change(bytes);
        test::writeFile(q.stamp, bytes);
        test::setModifiedTime(q.stamp, q.version.changed + kSecond);
    };
}

}  // namespace
// Lets the std::function type serve as a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(Alter)

class TestCheckedStamp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    Query query_;

private slots:
    // A file, and a stamp for it written a second after its last change.
    void init() {
        // init runs before every test, so each test gets a fresh folder and stamp, and one row's
        // changes never reach the next.
        dir_ = std::make_unique<QTemporaryDir>();
        query_.file = dir_->filePath(u"cache.bin"_s);
        query_.stamp = checkedStampPathOf(query_.file);
        query_.checksum = kChecksum;
        test::writeFile(query_.file, QByteArray(5000, 'x'));
        query_.version = *fileVersion(query_.file);
        recordCheckedStamp(query_.stamp, query_.version, kChecksum);
        // The stamp is written in the same tick as the file, so its time is set by hand. One
        // second past the file's change time is what lets it vouch.
        test::setModifiedTime(query_.stamp, query_.version.changed + kSecond);
    }

    void theStamp_liesBesideTheFile() {
        QCOMPARE(query_.stamp, dir_->filePath(u"cache.bin.checked"_s));
        QVERIFY(QFileInfo(query_.stamp).isFile());
    }

    void aStamp_vouchesOnlyForTheVersionAndChecksumItNames_writtenAfterIt_data() {
        QTest::addColumn<Alter>("alter");
        QTest::addColumn<bool>("vouches");
        // The baseline row: with nothing changed the stamp vouches. Every other row changes one
        // thing and must not.
        QTest::newRow("the version checked, the stamp written later")
            << Alter([](Query&) {}) << true;
        QTest::newRow("another device")
            << Alter([](Query& q) { q.version.id.device += 1; }) << false;
        QTest::newRow("another inode") << Alter([](Query& q) { q.version.id.inode += 1; }) << false;
        QTest::newRow("another size") << field(&FileVersion::size) << false;
        QTest::newRow("another modification time") << field(&FileVersion::modified) << false;
        QTest::newRow("another change time") << field(&FileVersion::changed) << false;
        QTest::newRow("another checksum") << Alter([](Query& q) { q.checksum ^= 1; }) << false;
        // A write in place within that tick would not move the file's times.
        QTest::newRow("the stamp written within the tick of the file's change")
            << Alter([](Query& q) { test::setModifiedTime(q.stamp, q.version.changed); }) << false;
        QTest::newRow("the stamp written before the file's change")
            << Alter([](Query& q) { test::setModifiedTime(q.stamp, q.version.changed - kSecond); })
            << false;
        // The recorded modification time is two seconds past the change time, but the stamp is
        // only one second past it. So the stamp is older than the file's last recorded change.
        QTest::newRow("a file modified after the stamp, by its times") << Alter([](Query& q) {
            q.version.modified = q.version.changed + 2 * kSecond;
            recordCheckedStamp(q.stamp, q.version, q.checksum);
            test::setModifiedTime(q.stamp, q.version.changed + kSecond);
        }) << false;
        QTest::newRow("no stamp") << Alter([](Query& q) { QFile::remove(q.stamp); }) << false;
        // stampBytes resets the stamp's time after editing. Only the length or content then sets
        // these rows apart from the baseline.
        QTest::newRow("a stamp cut short") << stampBytes([](QByteArray& b) { b.chop(1); }) << false;
        QTest::newRow("a stamp a byte longer")
            << stampBytes([](QByteArray& b) { b.append('\0'); }) << false;
        QTest::newRow("an empty stamp") << stampBytes([](QByteArray& b) { b.clear(); }) << false;
        // A folder where the stamp should be counts as no stamp, not as an error.
        QTest::newRow("a folder in the stamp's place") << Alter([](Query& q) {
            QFile::remove(q.stamp);
            QDir().mkdir(q.stamp);
        }) << false;
    }
    void aStamp_vouchesOnlyForTheVersionAndChecksumItNames_writtenAfterIt() {
        QFETCH(Alter, alter);
        QFETCH(bool, vouches);
        alter(query_);
        // Alter may change the query, the stamp on disk, or both; the answer is checked either
        // way.
        QCOMPARE(checkedStampVouchesFor(query_.stamp, query_.version, query_.checksum), vouches);
    }

    // Flips the lowest bit of one byte at a time and restores the stamp's time each round, so no
    // byte may go unchecked. A failure prints the byte's index.
    void everyByteOfTheStamp_counts() {
        const QByteArray good = test::readFile(query_.stamp);
        QVERIFY(!good.isEmpty());
        for (qsizetype i = 0; i < good.size(); ++i) {
            QByteArray flipped = good;
            flipped[i] = char(flipped[i] ^ 0x01);
            test::writeFile(query_.stamp, flipped);
            test::setModifiedTime(query_.stamp, query_.version.changed + kSecond);
            QVERIFY2(!checkedStampVouchesFor(query_.stamp, query_.version, kChecksum),
                     qPrintable(QString::number(i)));
        }
    }

    // Opening a FIFO for reading blocks until a writer appears. finishedWithin gives up after 60 s
    // with an empty result. In that case the write end is opened briefly so the reader left behind
    // can go on, and the test fails.
    void aFifoInTheStampsPlace_isNotWaitedOn() {
        QFile::remove(query_.stamp);
        QCOMPARE(::mkfifo(QFile::encodeName(query_.stamp).constData(), 0600), 0);
        const Query q = query_;
        const auto vouched = test::finishedWithin(
            60s, [q] { return checkedStampVouchesFor(q.stamp, q.version, q.checksum); });
        if (!vouched) {
            // A writer at the other end lets the reader left behind go on.
            const int writer =
                ::open(QFile::encodeName(q.stamp).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            QFAIL("the reader waited on the FIFO");
        }
        // Answered in time, the FIFO must not vouch.
        QVERIFY(!*vouched);
    }

    // Nothing is ever written through a link there: the link is replaced.
    void aStamp_writtenOverASymbolicLink_leavesItsTargetAlone() {
        const QString other = dir_->filePath(u"other.db"_s);
        test::writeFile(other, "a database");
        QFile::remove(query_.stamp);
        QVERIFY(QFile::link(other, query_.stamp));
        // recordCheckedStamp must replace the link with a regular file, not write through it into
        // other.db.
        recordCheckedStamp(query_.stamp, query_.version, kChecksum);
        QCOMPARE(test::readFile(other), QByteArray("a database"));
        QVERIFY(!QFileInfo(query_.stamp).isSymLink());
        // The time is set as in init before asking, so the new stamp is judged like the original.
        test::setModifiedTime(query_.stamp, query_.version.changed + kSecond);
        QVERIFY(checkedStampVouchesFor(query_.stamp, query_.version, kChecksum));
    }

    // As in a folder this user cannot write: no stamp, no error, nothing left.
    void aStampThatCannotBeWritten_isNoError() {
        QFile::remove(query_.stamp);
        QVERIFY(QDir().mkdir(query_.stamp));
        // Writing over a folder fails quietly: the folder stays, and no *.tmp file, hidden or not,
        // is left in the directory.
        recordCheckedStamp(query_.stamp, query_.version, kChecksum);
        QVERIFY(QFileInfo(query_.stamp).isDir());
        QCOMPARE(QDir(dir_->path()).entryList({u"*.tmp"_s}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    void aStamp_removed_vouchesNoMore() {
        removeCheckedStamp(query_.stamp);
        QVERIFY(!QFileInfo::exists(query_.stamp));
        QVERIFY(!checkedStampVouchesFor(query_.stamp, query_.version, kChecksum));
        // A second removal with nothing there must not fail or throw.
        removeCheckedStamp(query_.stamp);  // none there: nothing happens
    }
};

QTEST_GUILESS_MAIN(TestCheckedStamp)
#include "TestCheckedStamp.moc"
