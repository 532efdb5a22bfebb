/*
 * Tests SingleInstance: the first start on a library claims it under a runtime folder, and a later
 * start hands its file list to that holder, which emits activated with the files. QtTest creates
 * one test object, so the two temporary folders are shared by all four tests, and each test uses
 * its own library name to stay separate.
 */
#include "shell/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

using namespace zv::shell;
using namespace Qt::StringLiterals;

// One window per library: the first start on a library holds it, a later
// start on the same library (by any path) hands its files over; another
// library is another window's.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_, data_;

    QString library(const QString& name) const { return data_.filePath(name); }

private slots:
    void aLaterStart_handsItsFilesToTheFirst() {
        const auto first = SingleInstance::claim(library(u"LikeWords.db"_s), runtime_.path());
        QVERIFY(first);
        QSignalSpy activated(first.get(), &SingleInstance::activated);
        // The same library named another way.
        const QString sameLibrary = data_.path() + u"/./LikeWords.db"_s;
        QVERIFY(!SingleInstance::claim(sameLibrary, runtime_.path()));
        // handOver runs on another thread so that this thread can run the event loop inside wait,
        // which delivers activated.
        auto handedOver = std::async(std::launch::async, [&] {
            return SingleInstance::handOver(sameLibrary, runtime_.path(),
                                            {u"/articles/a b.txt"_s, u"新闻"_s});
        });
        QVERIFY(activated.wait(10000));
        QVERIFY(handedOver.get());
        const QStringList files = activated.first().first().toStringList();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0], u"/articles/a b.txt"_s);
        // The relative name arrives as an absolute path ending in the same name, while the
        // absolute one arrives unchanged.
        QVERIFY(files[1].endsWith(u"/新闻"_s) && QDir::isAbsolutePath(files[1]));
    }

    void anotherLibrary_isAnotherWindows() {
        const auto first = SingleInstance::claim(library(u"one.db"_s), runtime_.path());
        const auto second = SingleInstance::claim(library(u"two.db"_s), runtime_.path());
        QVERIFY(first && second);
    }

    void whenTheFirstEnds_theNextStartHoldsTheLibrary() {
        auto first = SingleInstance::claim(library(u"again.db"_s), runtime_.path());
        QVERIFY(first);
        // Dropping the holder releases the library.
        first.reset();
        QVERIFY(SingleInstance::claim(library(u"again.db"_s), runtime_.path()));
    }

    void nobodyAnswering_isSaid() {
        // When no one holds the library, handOver reports failure.
        QVERIFY(!SingleInstance::handOver(library(u"nobody.db"_s), runtime_.path(), {}));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
