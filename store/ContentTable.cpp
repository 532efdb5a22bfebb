/*
 * Packs content rows into one UTF-16 pool, two field records a row (word, then replacement). Each
 * record holds its start in the pool and its length, or -1 for null.
 */
#include "store/ContentTable.h"

namespace zv::store {

ContentTable::ContentTable(const std::vector<ContentRow>& rows) {
    fields_.reserve(rows.size() * 2);
    for (const ContentRow& row : rows)
        append(row.conText, row.contentKey);
}

void ContentTable::append(const FieldText& conText, const FieldText& contentKey) {
    appendField(conText);
    appendField(contentKey);
}

void ContentTable::appendField(const FieldText& value) {
    // A null field records the pool's current end as its start but adds no units.
    if (!value) {
        fields_.push_back({units_.size(), -1});
        return;
    }
    const auto* text = reinterpret_cast<const char16_t*>(value->utf16());
    fields_.push_back({units_.size(), std::int64_t(value->size())});
    units_.insert(units_.end(), text, text + value->size());
}

}  // namespace zv::store
