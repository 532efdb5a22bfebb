/*
 * Maps engine failures to StoreError kinds with messages for the user, loads SQL built into the
 * program's resources, turns column values into the program's text form and binds text or NULL as
 * parameters.
 */
#include "store/Sql.h"

#include "util/Text.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <QFile>

namespace zv::store::sql {

using Kind = StoreError::Kind;

StoreError translate(const SQLite::Exception& e, const QString& path) {
    const QString engine = QString::fromUtf8(e.what());
    // Checked before the primary code: SQLITE_READONLY_ROLLBACK has SQLITE_READONLY as its primary
    // code, which the switch would report only as an unwritable file.
    if (e.getExtendedErrorCode() == SQLITE_READONLY_ROLLBACK)
        return {Kind::UnfinishedWrite, path,
                QStringLiteral("上次写入这个文件的程序没有正常结束，留下了一次未完成的写入"
                               "（%1-journal），而这次打开没有权限把它撤销。")
                    .arg(path)};
    switch (e.getErrorCode()) {
        case SQLITE_FULL:
            return {Kind::DiskFull, path, QStringLiteral("磁盘已满。")};
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return {Kind::NotDatabase, path,
                    QStringLiteral("文件不是 SQLite 数据库，或已经损坏。")};
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_IOERR:
            return {Kind::Unreadable, path, QStringLiteral("无法打开或读取这个文件。")};
        case SQLITE_READONLY:
            return {Kind::ReadOnly, path, QStringLiteral("这个文件不能写入。")};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Kind::Busy, path, QStringLiteral("文件正被其他程序锁定。")};
        default:
            break;
    }
    // A missing table has no code of its own; from the engine's text "no such table: key" the part
    // after the first colon gives "key".
    if (engine.startsWith(u"no such table")) {
        const QString table = engine.section(u':', 1).trimmed();
        return {Kind::MissingTable, path, QStringLiteral("缺少数据表 %1。").arg(table)};
    }
    return {Kind::Failed, path,
            QStringLiteral("数据库拒绝了操作（SQLite 报告：%1）。").arg(engine)};
}

std::string builtInSql(const char* name) {
    QFile file(QStringLiteral(":/zv/store/") + QString::fromLatin1(name));
    // A failure here is the program's own fault, not the file's, hence a logic_error rather than a
    // StoreError.
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("the library's SQL is not built into the program");
    return file.readAll().toStdString();
}

void upgradeSchema(SQLite::Database& db) {
    db.exec(builtInSql("upgrade-2.sql"));
}

FieldText fieldText(const SQLite::Column& column) {
    switch (column.getType()) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            // Integers in decimal, so 20 stored as an integer reads as "20".
            return QString::number(column.getInt64());
        case SQLITE_FLOAT:
            return generalNumberText(column.getDouble());
        // Text and blobs alike are read as UTF-8 over their byte length.
        default:
            return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
    }
}

ColumnMap::ColumnMap(const SQLite::Statement& query) {
    for (int i = 0; i < query.getColumnCount(); ++i)
        names_.push_back(QString::fromUtf8(query.getColumnName(i)));
}

int ColumnMap::find(const QString& name) const {
    // The first matching name wins.
    for (int i = 0; i < static_cast<int>(names_.size()); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

FieldText valueAt(const SQLite::Statement& query, int index) {
    // A negative index, meaning a column the table lacks, reads as NULL on every row.
    return index < 0 ? std::nullopt : fieldText(query.getColumn(index));
}

std::string utf8(const QString& text) {
    // Qt's toStdString gives UTF-8.
    return text.toStdString();
}

void bindField(SQLite::Statement& statement, int index, const FieldText& value) {
    if (value)
        statement.bind(index, utf8(*value));
    else
        statement.bind(index);  // null
}

void bindText(SQLite::Statement& statement, int index, QStringView text) {
    statement.bind(index, text.toUtf8().toStdString());
}

}  // namespace zv::store::sql
