#pragma once

#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace zv::store {

// One stored value in the text form the program compares and shows: integers
// in decimal, reals in general form ("20", "2.5"), text as stored; a null
// value is no text at all.
using FieldText = std::optional<QString>;

// A row of `contents`: an original word and its replacement, as stored.
struct ContentRow {
    FieldText conText;
    FieldText contentKey;
};

// The original words met so far, a missing (NULL) word counting as one word
// of its own, as the store's own lookups treat it.
class SeenWords {
public:
    SeenWords() = default;
    explicit SeenWords(QSet<QString> words) : words_(std::move(words)) {}
    // Notes the word; false when it was met before.
    bool insert(const FieldText& word) {
        if (!word)
            return !std::exchange(null_, true);
        const auto size = words_.size();
        words_.insert(*word);
        return words_.size() != size;
    }
    bool contains(const QString& word) const { return words_.contains(word); }
    std::size_t count() const { return std::size_t(words_.size()) + (null_ ? 1 : 0); }

private:
    QSet<QString> words_;
    bool null_ = false;
};

// A row of `key`: keyword row `id` with its keyword, link and frequency.
struct KeyRow {
    FieldText id;
    FieldText keyword;  // 关键词
    FieldText link;     // 链接
    FieldText ppv;
};

// A row of `seting`: option switch `id` and its value `num`.
struct SetingRow {
    FieldText id;
    FieldText num;
};

// What saving the settings writes: keyword and link of `key` rows 1 to 5
// (trimmed), `ppv` of row 1, and `num` of `seting` rows 1 to 3.
struct SettingsRows {
    std::array<QString, 5> keywords;
    std::array<QString, 5> links;
    double ppv = 20;
    std::array<int, 3> switches{};
    friend bool operator==(const SettingsRows&, const SettingsRows&) = default;
};

}  // namespace zv::store
