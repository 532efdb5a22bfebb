#include "store/LegacyLibrary.h"

#include "util/Files.h"
#include "util/Text.h"

#include <mdbtools.h>
#include <sys/stat.h>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zv::store {

namespace {

constexpr int kOffsetMask = 0x1fff;
constexpr std::uint32_t kMemoInline = 0x80000000;
constexpr std::uint32_t kMemoOnePage = 0x40000000;
constexpr std::uint32_t kMemoLengthMask = 0x3fffffff;

// What to do about a file whose structure or values do not hold together.
QString repairHint() {
    return QStringLiteral(
        "请在 Access 中用“压缩和修复数据库”修复这个文件，或换用一份完好的备份，再转换。");
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Jet 4 text: UTF-16LE, or "compressed" after the mark FF FE, where each
// byte is a character below U+0100 until a 0 byte switches to two bytes a
// character, and the next 0 byte back. Returns nothing for bytes that cannot
// be text (an odd byte left over).
std::optional<QString> jetText(const unsigned char* bytes, std::size_t size) {
    QString text;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t i = 2; i < size;) {
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text += QChar(char16_t(bytes[i++]));
            } else if (i + 1 < size) {
                text += QChar(char16_t(bytes[i] | bytes[i + 1] << 8));
                i += 2;
            } else {
                return std::nullopt;
            }
        }
        return text;
    }
    if (size % 2 != 0)
        return std::nullopt;
    text.resize(qsizetype(size / 2));
    for (std::size_t i = 0; i < size / 2; ++i)
        text[qsizetype(i)] = QChar(char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return text;
}

// Whether the row that a pointer of a table definition names (its page
// shifted left by 8, plus the row) lies inside its page with at least
// `minimum` bytes. libmdb copies a table's page maps through such pointers,
// and reads the first five bytes of the usage map, without checking them.
bool rowPointerSound(MdbHandle* mdb, std::uint32_t pointer, std::size_t minimum,
                     std::uint32_t pages) {
    const std::uint32_t page = pointer >> 8;
    const int row = int(pointer & 0xff);
    if (page == 0 || page >= pages || mdb_read_pg(mdb, page) <= 0)
        return false;
    int start = 0;
    std::size_t size = 0;
    return row < mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset) &&
           mdb_find_row(mdb, row, &start, &size) == 0 && size >= minimum &&
           (start & kOffsetMask) + size <= std::size_t(mdb->fmt->pg_size);
}

// Whether libmdb can read the definition on `page` without reading past
// what the file holds: the page is one, and its two page maps are rows.
bool definitionSound(MdbHandle* mdb, std::uint32_t page, std::uint32_t pages) {
    constexpr std::size_t kUsageMapHead = 5;  // the map's kind and its first page
    if (page == 0 || page >= pages || mdb_read_pg(mdb, page) <= 0)
        return false;
    const MdbFormatConstants& format = *mdb->fmt;
    const auto usage = std::uint32_t(mdb_get_int32(mdb->pg_buf, format.tab_usage_map_offset));
    const auto free = std::uint32_t(mdb_get_int32(mdb->pg_buf, format.tab_free_map_offset));
    return rowPointerSound(mdb, usage, kUsageMapHead, pages) &&
           rowPointerSound(mdb, free, 0, pages);
}

// The table of that name, its definition checked before libmdb reads it;
// nullptr when there is none or it is damaged.
MdbTableDef* readTable(MdbHandle* mdb, const char* name, std::uint32_t pages) {
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (g_ascii_strcasecmp(entry->object_name, name) == 0)
            return definitionSound(mdb, std::uint32_t(entry->table_pg), pages)
                       ? mdb_read_table(entry)
                       : nullptr;
    }
    return nullptr;
}

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// One table of the file, walked row by row; each field read from the raw
// row, not through libmdb's conversions, which lose characters beyond the
// Basic Multilingual Plane and cut long text.
class TableReader {
public:
    // pageCount: the pages the file holds, the most a chain of long-value
    // pages can visit without looping.
    TableReader(MdbHandle* mdb, const QString& path, const char* name, std::uint32_t pageCount)
        : mdb_(mdb), path_(path), name_(QString::fromLatin1(name)), pageCount_(pageCount) {
        table_.reset(readTable(mdb, name, pageCount));
        if (!table_)
            fail(
                QStringLiteral("找不到数据表 %1，或它的定义已经损坏。%2").arg(name_, repairHint()));
        // A damaged definition leaves no map of the table's pages (libmdb
        // reads its first byte unchecked), no column array, or a shorter one
        // than the column count it states.
        if (!table_->usage_map || table_->map_sz < 1 || !mdb_read_columns(table_.get()) ||
            !table_->columns || table_->columns->len != table_->num_cols)
            fail(QStringLiteral("数据表 %1 的定义已经损坏，没有转换任何内容。%2")
                     .arg(name_, repairHint()));
        mdb_rewind_table(table_.get());
        fields_.resize(table_->num_cols);
    }

    // The column's index, or -1 when the table lacks it.
    int column(const QString& name) const {
        for (unsigned i = 0; i < table_->num_cols; ++i) {
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
            if (QString::fromUtf8(col->name).compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    int requiredColumn(const QString& name) const {
        const int index = column(name);
        if (index < 0)
            fail(QStringLiteral("数据表 %1 缺少列 %2。").arg(name_, name));
        return index;
    }

    bool next() {
        if (!mdb_fetch_row(table_.get()))
            return false;
        ++row_;
        int start = 0;
        std::size_t size = 0;
        if (table_->cur_row == 0 ||
            mdb_find_row(mdb_, int(table_->cur_row) - 1, &start, &size) != 0 ||
            !withinPage(start & kOffsetMask, size) ||
            mdb_crack_row(table_.get(), start & kOffsetMask, size, fields_.data()) < 0)
            failAt(QStringLiteral("整行"), QStringLiteral("无法读取这一行"));
        return true;
    }

    FieldText value(int column) {
        if (column < 0)
            return std::nullopt;
        const MdbField* field = fieldOf(column);
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, column));
        if (col->col_type == MDB_BOOL)
            return QString::number(field->is_null ? 0 : 1);  // kept in the null mask
        if (field->is_null)
            return std::nullopt;
        const unsigned char* bytes = storedBytes(col, *field);
        switch (col->col_type) {
            case MDB_BYTE:
                return QString::number(bytes[0]);
            case MDB_INT:
                return QString::number(std::int16_t(bytes[0] | bytes[1] << 8));
            case MDB_LONGINT:
                return QString::number(std::int32_t(littleEndian32(bytes)));
            case MDB_FLOAT:
                return generalNumberText(mdb_get_single(mdb_->pg_buf, field->start));
            case MDB_DOUBLE:
                return generalNumberText(mdb_get_double(mdb_->pg_buf, field->start));
            case MDB_TEXT:
                return text(col, bytes, std::size_t(field->siz));
            case MDB_MEMO:
                return text(col, memoBytes(col, *field));
            default:
                failAt(QString::fromUtf8(col->name), QStringLiteral("这种类型的列无法读取"));
        }
    }

private:
    bool withinPage(long long start, long long size) const {
        return start >= 0 && size >= 0 && start + size <= mdb_->fmt->pg_size;
    }

    // The bytes a field claims on the current page: all of them there, and
    // as many as its type is read from.
    const unsigned char* storedBytes(const MdbColumn* col, const MdbField& field) const {
        if (!withinPage(field.start, field.siz) || field.siz < fixedSize(col->col_type))
            failAt(QString::fromUtf8(col->name), QStringLiteral("值超出了数据页，或短于它的类型"));
        return mdb_->pg_buf + field.start;
    }
    static int fixedSize(int type) {
        switch (type) {
            case MDB_BYTE:
                return 1;
            case MDB_INT:
                return 2;
            case MDB_LONGINT:
            case MDB_FLOAT:
                return 4;
            case MDB_DOUBLE:
                return 8;
            default:
                return 0;
        }
    }

    const MdbField* fieldOf(int column) const {
        for (const MdbField& field : fields_)
            if (field.colnum == column)
                return &field;
        failAt(QStringLiteral("第 %1 列").arg(column + 1), QStringLiteral("行中没有这一列"));
    }

    QString text(const MdbColumn* col, const unsigned char* bytes, std::size_t size) const {
        auto decoded = jetText(bytes, size);
        if (!decoded)
            failAt(QString::fromUtf8(col->name), QStringLiteral("文字无法准确读出"));
        return *decoded;
    }
    QString text(const MdbColumn* col, const std::vector<unsigned char>& bytes) const {
        return text(col, bytes.data(), bytes.size());
    }

    // A memo's text: in the row, on one page of long values, or in a chain
    // of them. The chain is followed no further than the file has pages or
    // the memo's stated length reaches: a damaged link can point back.
    std::vector<unsigned char> memoBytes(const MdbColumn* col, const MdbField& field) {
        const unsigned char* header = mdb_->pg_buf + field.start;
        if (field.siz < MDB_MEMO_OVERHEAD)
            failAt(QString::fromUtf8(col->name), QStringLiteral("备注字段不完整"));
        const std::uint32_t length = littleEndian32(header);
        if (length & kMemoInline)
            return {header + MDB_MEMO_OVERHEAD, header + field.siz};
        const std::size_t stated = length & kMemoLengthMask;
        const bool onePage = length & kMemoOnePage;
        std::vector<unsigned char> out;
        std::int32_t pageRow = std::int32_t(littleEndian32(header + 4));
        for (std::uint32_t pages = 0; pageRow != 0; ++pages) {
            if (pages == pageCount_)
                failAt(QString::fromUtf8(col->name), QStringLiteral("备注字段的内容页连成了环"));
            const auto [bytes, size] = longValueRow(col, pageRow, onePage ? 0 : 4);
            out.insert(out.end(), bytes + (onePage ? 0 : 4), bytes + size);
            if (out.size() > stated)
                failAt(QString::fromUtf8(col->name),
                       QStringLiteral("备注字段的内容比写明的长度更长"));
            pageRow = onePage ? 0 : std::int32_t(littleEndian32(bytes));
        }
        if (out.size() != stated)
            failAt(QString::fromUtf8(col->name), QStringLiteral("备注字段的长度与内容不符"));
        return out;
    }

    // One row of a long-value page: where it starts and how long it is, at
    // least `minimum` bytes, all on the page.
    std::pair<const unsigned char*, std::size_t> longValueRow(const MdbColumn* col,
                                                              std::int32_t pageRow,
                                                              std::size_t minimum) {
        void* page = nullptr;
        int start = 0;
        std::size_t size = 0;
        if (mdb_find_pg_row(mdb_, pageRow, &page, &start, &size) != 0 || !page || size < minimum ||
            !withinPage(start, static_cast<long long>(size)))
            failAt(QString::fromUtf8(col->name), QStringLiteral("备注字段的内容页无法读取"));
        return {static_cast<const unsigned char*>(page) + start, size};
    }

    [[noreturn]] void fail(const QString& detail) const { throw LegacyError(path_, detail); }
    [[noreturn]] void failAt(const QString& column, const QString& what) const {
        fail(QStringLiteral("数据表 %1 第 %2 行的 %3：%4。没有转换任何内容。%5")
                 .arg(name_)
                 .arg(row_)
                 .arg(column, what, repairHint()));
    }

    MdbHandle* mdb_;
    QString path_;
    QString name_;
    std::unique_ptr<MdbTableDef, TableFreer> table_;
    std::uint32_t pageCount_;
    std::vector<MdbField> fields_;
    int row_ = 0;
};

std::vector<ContentRow> readContents(TableReader table) {
    const int word = table.requiredColumn(QStringLiteral("ConText"));
    const int replacement = table.requiredColumn(QStringLiteral("contentkey"));
    std::vector<ContentRow> rows;
    while (table.next())
        rows.push_back({table.value(word), table.value(replacement)});
    return rows;
}

std::vector<KeyRow> readKeys(TableReader table) {
    const int id = table.column(QStringLiteral("id"));
    const int keyword = table.column(QStringLiteral("关键词"));
    const int link = table.column(QStringLiteral("链接"));
    const int ppv = table.column(QStringLiteral("ppv"));
    std::vector<KeyRow> rows;
    while (table.next())
        rows.push_back(
            {table.value(id), table.value(keyword), table.value(link), table.value(ppv)});
    return rows;
}

std::vector<SetingRow> readSettings(TableReader table) {
    const int id = table.column(QStringLiteral("id"));
    const int num = table.column(QStringLiteral("num"));
    std::vector<SetingRow> rows;
    while (table.next())
        rows.push_back({table.value(id), table.value(num)});
    return rows;
}

// The whole pages of the open file; 0 when its size cannot be had.
std::uint32_t pageCount(const MdbHandle& mdb) {
    struct stat status {};
    if (fstat(fileno(mdb.f->stream), &status) != 0 || mdb.fmt->pg_size <= 0)
        return 0;
    return std::uint32_t(std::min<long long>(status.st_size / mdb.fmt->pg_size, UINT32_MAX));
}

}  // namespace

LegacyError::LegacyError(QString path, QString detail)
    : std::runtime_error("legacy word library"),
      path_(std::move(path)),
      detail_(std::move(detail)) {}

QString LegacyError::message() const {
    return QStringLiteral("旧版词库无法转换：\n%1\n\n%2\n旧词库文件没有被改动。")
        .arg(path_, detail_);
}

bool isJetDatabase(const QString& path) {
    const QByteArray header = fileHead(path, 20);
    return header.size() == 20 &&
           (header.mid(4, 15) == "Standard Jet DB" || header.mid(4, 15) == "Standard ACE DB");
}

LegacyLibrary readLegacyLibrary(const QString& path) {
    if (!isJetDatabase(path))
        throw LegacyError(path, QStringLiteral("这不是旧版程序的词库文件（Access 数据库）。"));
    std::unique_ptr<MdbHandle, HandleCloser> mdb(
        mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb)
        throw LegacyError(path, QStringLiteral("文件无法打开，或已经损坏。") + repairHint());
    if (mdb->f->jet_version != MDB_VER_JET4)
        throw LegacyError(path, QStringLiteral("只能转换 Access 2000–2003（Jet 4）格式的词库。"));
    const std::uint32_t pages = pageCount(*mdb);
    if (pages == 0)
        throw LegacyError(path,
                          QStringLiteral("无法读出文件的大小。请确认文件还在、可以读取，再转换。"));
    // The catalog is itself a table, defined on page 2.
    if (!definitionSound(mdb.get(), 2, pages) || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        throw LegacyError(path, QStringLiteral("文件无法打开，或已经损坏。") + repairHint());
    LegacyLibrary library;
    library.contents = readContents(TableReader(mdb.get(), path, "contents", pages));
    library.keys = readKeys(TableReader(mdb.get(), path, "key", pages));
    library.settings = readSettings(TableReader(mdb.get(), path, "seting", pages));
    return library;
}

}  // namespace zv::store
