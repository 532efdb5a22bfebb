#include "store/WordListFile.h"

#include "util/Files.h"

#include <QSet>

namespace zv::store {

QStringList wordListOf(QStringView text) {
    QStringList words;
    QSet<QString> seen;
    // Lines end in LF, CR LF or a lone CR.
    for (QStringView line : text.tokenize(u'\n')) {
        for (QStringView part : line.tokenize(u'\r')) {
            const QString word = part.trimmed().toString();
            if (!word.isEmpty() && !seen.contains(word)) {
                seen.insert(word);
                words << word;
            }
        }
    }
    return words;
}

QStringList readWordListFile(const QString& path, std::optional<TextEncoding> encoding) {
    const QByteArray bytes = readWholeFile(path, kMaxWordListFileBytes);
    return wordListOf(encoding ? decodeAs(bytes, *encoding) : decodeText(bytes).text);
}

}  // namespace zv::store
