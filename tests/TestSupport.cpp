/*
 * Builds what the tests run against: a throwaway program folder with a data/ folder and its
 * database, files in given encodings and modification times, SQL run directly or through a sqlite3
 * shell killed mid-write, a small tmpfs, and a message sink that records instead of showing. Every
 * ProgramFolderFixture database method works on databasePath(), so each one replaces or reads the
 * same file. createDatabase runs schemaSql() and then the caller's statements through executeSql.
 * RecordingMessages answers questions only from answers queued beforehand with queueAnswer, in the
 * order they were queued.
 */
#include "TestSupport.h"

#include <SQLiteCpp/Database.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <stdexcept>

namespace zv::test {

// Throws if the temporary folder or its data/ folder cannot be made. Start::Later leaves an empty
// marker file behind; Start::First leaves none.
ProgramFolderFixture::ProgramFolderFixture(Start start) {
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QStringLiteral("data")))
        throw std::runtime_error("cannot make a temporary program folder");
    if (start == Start::Later) {
        // Opening for writing is enough to create the file empty; the QFile closes it when it goes
        // out of scope.
        QFile marker(dir_.path() + u"/data/wins.ini");
        if (!marker.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the first-run marker");
    }
}

QString ProgramFolderFixture::databasePath() const {
    return dir_.path() + u"/data/LikeWords.db";
}

void ProgramFolderFixture::installSuppliedDatabase() const {
    // QFile::copy does not overwrite an existing file, so any earlier database is removed first.
    QFile::remove(databasePath());
    if (!QFile::copy(QStringLiteral(ZV_SUPPLIED_DB), databasePath()))
        throw std::runtime_error("cannot copy the supplied database");
    // Gives the owner read and write access so the program can change the copy whatever the source
    // file's mode.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
}

void ProgramFolderFixture::createDatabase(const QStringList& statements) const {
    // Removing first means OPEN_CREATE in executeSql starts from an empty file rather than adding
    // to an old one.
    QFile::remove(databasePath());
    executeSql(databasePath(), QStringList{schemaSql()} + statements);
}

void ProgramFolderFixture::writeDatabaseBytes(const QByteArray& bytes) const {
    QFile file(databasePath());
    // A short write counts as a failure, like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the database file");
}

QByteArray ProgramFolderFixture::databaseBytes() const {
    QFile file(databasePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Missing parent folders are made first; if that fails, the open below fails and ends the
    // program.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setModifiedTime(const QString& path, std::int64_t nanoseconds) {
    // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
    // modification time. For example, 1'500'000'000 ns becomes {1 s, 500000000 ns}.
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {time_t(nanoseconds / kNanosecondsPerSecond), long(nanoseconds % kNanosecondsPerSecond)}};
    // AT_FDCWD resolves a relative path against the working directory, and flag 0 follows symbolic
    // links.
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

QString legacyDataFile(const char* name) {
    return QStringLiteral(ZV_SOURCE_DIR "/tests/data/legacy/") + QString::fromLatin1(name);
}

QByteArray gbk(const QString& text) {
    // GB18030 holds all of GBK, so text that GBK can hold comes out as GBK bytes.
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

QByteArray utf16WithBom(const QString& text) {
    // The encoder writes the FF FE mark before the first text it encodes.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

void executeSql(const QString& databasePath, const QStringList& statements) {
    // Waits, as the program's own connections do, while the window's
    // reader prepares the library in the background.
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        5000);
    // Statements run in order on one connection; exec throws at the first failing one and skips
    // the rest.
    for (const QString& sql : statements)
        db.exec(sql.toStdString());
}

void killWriterMidTransaction(const QString& databasePath) {
    QProcess writer;
    // The database is opened from the command line and the script is fed on standard input.
    writer.start(QStringLiteral("sqlite3"), {databasePath});
    // A small cache makes the write spill into the file before the commit.
    writer.write(
        "PRAGMA cache_size = 10;\n"
        "BEGIN;\n"
        "INSERT INTO contents SELECT 'w' || x, 'r' || x FROM (WITH RECURSIVE n(x) AS "
        "(SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 50000) SELECT x FROM n);\n"
        "SELECT 'ready';\n");
    QByteArray said;
    // The SELECT runs only after the INSERT has finished, so seeing its output means the
    // transaction is open but uncommitted. Gives up if no output arrives for 30 seconds.
    while (!said.contains("ready") && writer.waitForReadyRead(30000))
        said += writer.readAllStandardOutput();
    // A kill gives the shell no chance to roll back or delete its rollback journal.
    writer.kill();
    writer.waitForFinished();
    if (!QFile::exists(databasePath + QStringLiteral("-journal")))
        throw std::runtime_error("the killed writer left no journal");
}

SmallDisk::SmallDisk(qint64 bytes) {
    // Succeeds only when mount exits with 0; a mount that cannot start or is refused leaves
    // mounted_ false.
    mounted_ = QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                  QStringLiteral("-o"), QStringLiteral("size=%1").arg(bytes),
                                  QStringLiteral("tmpfs"), dir_.path()}) == 0;
}

SmallDisk::~SmallDisk() {
    // dir_ is destroyed after this body runs, so the tmpfs is unmounted before the temporary
    // folder is removed.
    if (mounted_)
        QProcess::execute(QStringLiteral("umount"), {dir_.path()});
}

QString schemaSql() {
    QFile file(QStringLiteral(ZV_SOURCE_DIR "/data/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read data/schema.sql");
    return QString::fromUtf8(file.readAll());
}

void RecordingMessages::inform(const QString& title, const QString& text, MessageIcon icon) {
    shown_.push_back({title, text, icon});
}

Answer RecordingMessages::askYesNo(const QString& title, const QString& text) {
    shown_.push_back({title, text, MessageIcon::Information});
    // Answers are taken first in, first out, and every question needs an answer queued for it.
    if (answers_.empty())
        throw std::logic_error("a question was asked that the test did not answer");
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

Answer RecordingMessages::askYesNoCancel(const QString& title, const QString& text) {
    // Shares the same answer queue, so a test queues a cancel answer here just as it queues yes or
    // no.
    return askYesNo(title, text);
}

// Only the texts, in the order they were shown; titles and icons are dropped.
QStringList RecordingMessages::texts() const {
    QStringList out;
    for (const auto& s : shown_)
        out << s.text;
    return out;
}

}  // namespace zv::test
