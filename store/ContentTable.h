#pragma once

#include "store/Rows.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zv::store {

// The rows of `contents` packed for reading in bulk: the text of every value
// in one pool of UTF-16 code units, in store order. It holds what the rows
// hold, null values included, in a fraction of the memory and allocations,
// and its words lie close together for whoever sorts or scans them.
class ContentTable {
public:
    ContentTable() = default;
    explicit ContentTable(const std::vector<ContentRow>& rows);

    void append(const FieldText& conText, const FieldText& contentKey);

    std::size_t size() const { return fields_.size() / 2; }
    // The original word and the replacement of a row; nothing for null.
    std::optional<std::u16string_view> conText(std::size_t row) const { return field(2 * row); }
    std::optional<std::u16string_view> contentKey(std::size_t row) const {
        return field(2 * row + 1);
    }

private:
    struct Field {
        std::uint64_t start;
        std::int64_t length;  // -1: null
    };

    std::optional<std::u16string_view> field(std::size_t i) const {
        const Field& f = fields_[i];
        if (f.length < 0)
            return std::nullopt;
        return std::u16string_view(units_.data() + f.start, std::size_t(f.length));
    }
    void appendField(const FieldText& value);

    std::vector<char16_t> units_;
    std::vector<Field> fields_;
};

}  // namespace zv::store
