#pragma once

#include "store/Rows.h"

namespace zv::store {

// One entry of the word list: the text the user sees, and the original word
// as stored, kept beside it so the entry stays tied to its own records even
// when a word holds spaces or is empty.
struct WordEntry {
    QString display;
    FieldText original;
};

// The display form of a row: trimmed ConText, one space, trimmed contentkey.
// A null value shows as empty text, so a row of two empty fields is " ".
QString displayForm(const FieldText& conText, const FieldText& contentKey);

WordEntry wordEntry(const ContentRow& row);

}  // namespace zv::store
