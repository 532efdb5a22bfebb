#pragma once

#include "util/Messages.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace zv::test {

// A program folder of a test's own with its data/ folder. Unless asked for a
// first start, the first-run marker is already there, so the splash window
// runs no desktop command.
class ProgramFolderFixture {
public:
    enum class Start { Later, First };
    explicit ProgramFolderFixture(Start start = Start::Later);
    QString path() const { return dir_.path(); }
    QString databasePath() const;
    // data/LikeWords.db as the program is supplied with it.
    void installSuppliedDatabase() const;
    // data/LikeWords.db made from the schema, then the given statements.
    void createDatabase(const QStringList& statements = {}) const;
    // data/LikeWords.db holding exactly these bytes.
    void writeDatabaseBytes(const QByteArray& bytes) const;
    QByteArray databaseBytes() const;

private:
    QTemporaryDir dir_;
};

// A test's own files: written whole, folders made as needed (a failure ends
// the test program); read whole, empty when missing or unreadable.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Sets a file's modification time, in nanoseconds since the epoch: a file
// as if written at that moment, with no test waiting on a clock.
void setModifiedTime(const QString& path, std::int64_t nanoseconds);
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Text as users' files hold it: GBK (written as the GB18030 that holds it),
// and UTF-16 little-endian with a byte order mark.
QByteArray gbk(const QString& text);
QByteArray utf16WithBom(const QString& text);

// A file of the old program's library format from tests/data/legacy/.
QString legacyDataFile(const char* name);

// Runs SQL statements on a database file, outside the program's own store.
void executeSql(const QString& databasePath, const QStringList& statements);

// The schema the supplied database is made from.
QString schemaSql();

// Leaves the database as a program leaves it that was killed in the middle of
// a large write: a hot journal beside it, and part of the write already in
// the file. The writer is the sqlite3 shell, killed with SIGKILL.
void killWriterMidTransaction(const QString& databasePath);

// A tmpfs of a few kilobytes, mounted for the test's life: a disk that fills
// up. Mounting needs root; mounted() says whether it worked.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Records every message and answers questions from a queue; never shows a box.
class RecordingMessages : public Messages {
public:
    struct Shown {
        QString title;
        QString text;
        MessageIcon icon;
    };

    void inform(const QString& title, const QString& text, MessageIcon icon) override;
    Answer askYesNo(const QString& title, const QString& text) override;
    Answer askYesNoCancel(const QString& title, const QString& text) override;

    void queueAnswer(Answer answer) { answers_.push_back(answer); }
    const std::vector<Shown>& shown() const { return shown_; }
    QStringList texts() const;

private:
    std::vector<Shown> shown_;
    std::deque<Answer> answers_;
};

// The result of `work`, run on a thread of its own, or nothing when it has not
// finished within `limit`: a regression that waits or loops forever fails
// the test instead of stalling the suite. Such a thread is left behind with
// copies of all it uses.
template <typename Work>
auto finishedWithin(std::chrono::seconds limit, Work work) -> std::optional<decltype(work())> {
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (done.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return done.get();
}

}  // namespace zv::test
