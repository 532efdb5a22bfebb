/*
 * Carries out the protect subcommand: it lists, adds, removes or imports protected words in the
 * store at path and prints what changed. Each action runs in a lambda handed to reported, and
 * problems with the input are thrown as Failure with a message. Listing opens the store read-only,
 * and the other actions open it with Store::open's default access. Import reads a word list from a
 * file or standard input, then goes through the same add step as Add.
 */
#include "cli/ProtectCommand.h"

#include "cli/Report.h"
#include "store/Store.h"
#include "store/WordListFile.h"
#include "util/Files.h"

namespace zv::cli {

namespace {

using store::Store;

// A single blank word stops the whole command with a Failure before the store is changed; the
// others are kept trimmed.
QStringList trimmedWords(const QStringList& given) {
    QStringList words;
    for (const QString& word : given) {
        if (word.trimmed().isEmpty())
            throw Failure{QStringLiteral("保护词不能是空的。")};
        words << word.trimmed();
    }
    return words;
}

// The words of a list file, or of standard input for "-".
QStringList listedWords(const ProtectOptions& options) {
    // The read is bounded by store::kMaxWordListFileBytes.
    const QByteArray bytes = readInput(options.file, store::kMaxWordListFileBytes);
    try {
        return store::wordListOf(decodeText(bytes, options.encoding).text);
    } catch (const NotTextError& e) {
        throw Failure{inputName(options.file) + u'：' + e.reason() + u'。'};
    }
}

int add(Store& store, const QStringList& words) {
    // The words not counted as added are reported as already present: 5 given and 3 added prints 3
    // and 2.
    const int added = store.addProtectedWords(words);
    printLine(QStringLiteral("已添加 %1 个保护词（%2 个原来就有）。")
                  .arg(added)
                  .arg(words.size() - added));
    return 0;
}

}  // namespace

int runProtect(const ProtectOptions& options, const QString& path) {
    return reported([&] {
        if (options.action == ProtectAction::List) {
            for (const QString& word : Store::open(path, Store::Access::ReadOnly)->protectedWords())
                printLine(word);
            return 0;
        }
        const auto store = Store::open(path);
        switch (options.action) {
            case ProtectAction::Add:
                return add(*store, trimmedWords(options.words));
            case ProtectAction::Remove: {
                const QStringList words = trimmedWords(options.words);
                const int removed = store->removeProtectedWords(words);
                printLine(QStringLiteral("已删除 %1 个保护词。").arg(removed));
                // A note is printed only when fewer words were removed than given.
                if (removed < words.size())
                    printNote(
                        QStringLiteral("有 %1 个词本来就不是保护词。").arg(words.size() - removed));
                return 0;
            }
            case ProtectAction::Import: {
                const QStringList words = listedWords(options);
                printLine(QStringLiteral("从 %1 读到 %2 个词。")
                              .arg(inputName(options.file))
                              .arg(words.size()));
                return add(*store, words);
            }
            // List has already returned above; this case only keeps the switch covering every
            // action.
            case ProtectAction::List:
                break;
        }
        return 0;
    });
}

}  // namespace zv::cli
