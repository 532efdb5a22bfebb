/*
 * Turns a text file into a word list. The file is read up to kMaxWordListFileBytes and decoded,
 * and each line is trimmed; empty lines and repeated words are dropped, keeping first-seen order.
 */
#include "store/WordListFile.h"

#include "store/PairText.h"
#include "util/Files.h"

#include <QSet>

namespace zv::store {

QStringList wordListOf(QStringView text) {
    QStringList words;
    QSet<QString> seen;
    for (QStringView line : linesOf(text)) {
        const QString word = line.trimmed().toString();
        // For example, lines " a", "a" and "" give the single word "a"; the set keeps each repeat
        // check cheap.
        if (!word.isEmpty() && !seen.contains(word)) {
            seen.insert(word);
            words << word;
        }
    }
    return words;
}

QStringList readWordListFile(const QString& path, std::optional<TextEncoding> encoding) {
    const QByteArray bytes = readWholeFile(path, kMaxWordListFileBytes);
    return wordListOf(decodeText(bytes, encoding).text);
}

}  // namespace zv::store
