/*
 * Turns a stored row into an entry of the word list. The display text is both fields trimmed and
 * joined by one space, with null read as empty; the original word is carried along unchanged.
 */
#include "store/WordEntry.h"

#include "util/Text.h"

namespace zv::store {

QString displayForm(const FieldText& conText, const FieldText& contentKey) {
    return trimSpaces(conText.value_or(QString())) + u' ' +
           trimSpaces(contentKey.value_or(QString()));
}

WordEntry wordEntry(const ContentRow& row) {
    return {displayForm(row.conText, row.contentKey), row.conText};
}

}  // namespace zv::store
