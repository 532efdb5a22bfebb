/*
 * Carries out the library actions of the command line: importing a pair list, exporting the
 * library's pairs, carrying over a legacy library, and printing statistics. runLibrary picks the
 * action from the parsed options and runs it through reported(); each action returns its exit
 * status or throws Failure with the message for the user. Import builds a plan first and writes
 * only when this is not a dry run and there are no bad lines, or they are to be skipped. Export
 * builds its whole result before any byte goes out, and refuses when a pair cannot be written
 * exactly unless skipping was asked.
 */
#include "cli/LibraryCommand.h"

#include "cli/Report.h"
#include "store/LibraryStats.h"

#include <QFileInfo>
#include "store/Store.h"
#include "store/WordExport.h"
#include "util/Files.h"

#include <QStringList>

namespace zv::cli {

namespace {

using store::Store;

// Bad lines shown in a message; a dry run shows them all, this many at a
// time, as a file of anything but pairs has millions.
constexpr std::size_t kBadLinesShown = 20;
// A dry run prints the bad lines in slices of this many, one printLine each, so no single text
// holds them all: 25,000 bad lines print at i = 0, 10000 and 20000, three times.
constexpr std::size_t kBadLinesPrintedAtOnce = 10000;

// A file is decoded as it is read; standard input is read whole first.
store::ImportPlan planList(const Store& store, const LibraryOptions& options) {
    // A named file goes to planImportFile; "-" is read whole through readInput, capped at
    // kMaxWordListBytes, and planned against the store's current words.
    if (options.file != u"-")
        return store::planImportFile(store, options.file, options.import);
    return store::planImport(readInput(options.file, store::kMaxWordListBytes), store.words(),
                             options.import);
}

int importList(const LibraryOptions& options, const QString& path) {
    // A dry run opens the store read-only, since it never writes; a real import needs read-write
    // for importPairs.
    const auto store =
        Store::open(path, options.dryRun ? Store::Access::ReadOnly : Store::Access::ReadWrite);
    const store::ImportPlan plan = planList(*store, options);
    printLine(QStringLiteral("格式：%1；编码：%2。")
                  .arg(store::formLabel(plan.form()), encodingName(plan.encoding())));
    printLine(store::planSummary(plan));
    // The dry run returns 0 before the bad-line check below, so it succeeds even when the same
    // import without --dry-run would be refused.
    if (options.dryRun) {
        for (std::size_t i = 0; i < plan.badLines().size(); i += kBadLinesPrintedAtOnce)
            printLine(store::badLinesText(plan, i, kBadLinesPrintedAtOnce));
        return 0;
    }
    // Without --skip-bad-lines, a single unrecognized line stops the whole import before
    // importPairs runs; the message lists at most kBadLinesShown of them.
    if (!plan.badLines().empty() && !options.skipBadLines)
        throw Failure{QStringLiteral("有 %1 行无法识别，没有导入任何词条。请修正这些行，"
                                     "或用 --skip-bad-lines 跳过它们：\n")
                          .arg(plan.badLines().size()) +
                      store::badLinesReport(plan, kBadLinesShown) +
                      QStringLiteral("\n（用 --dry-run 可以看到全部问题行。）")};
    printLine(store::importedSummary(store->importPairs(plan)));
    return 0;
}

QString exportProblemsMessage(const store::ExportResult& result, bool skipped) {
    // With `skipped`, this is the note after an export that left the problem pairs out; otherwise
    // it is the refusal, which suggests another format or encoding only when
    // onlyUnwritableInAnyForm does not say that no form can hold them.
    if (skipped)
        return QStringLiteral("有 %1 个词条无法准确写出，没有导出它们：\n")
                   .arg(result.problems.size()) +
               store::exportProblemsReport(result.problems);
    return QStringLiteral("有 %1 个词条无法准确写出，没有写出文件。").arg(result.problems.size()) +
           (store::onlyUnwritableInAnyForm(result.problems)
                ? QStringLiteral("任何格式都写不出它们；可以用 --skip-unwritable 跳过它们：\n")
                : QStringLiteral("请换一种格式（--format）或编码（--encoding），"
                                 "或用 --skip-unwritable 跳过它们：\n")) +
           store::exportProblemsReport(result.problems);
}

int exportList(const LibraryOptions& options, const QString& path) {
    const auto store = Store::open(path, Store::Access::ReadOnly);
    const store::ExportOptions exportOptions{options.exportForm, options.exportEncoding,
                                             options.crlf ? LineBreaks::CrLf : LineBreaks::Lf,
                                             options.skipUnwritable};
    // For "-" the pairs become bytes for standard output; otherwise exportLibrary writes the file.
    // An incomplete result throws before anything reaches standard output, and problems in a
    // complete result become a note.
    const store::ExportResult result =
        options.file == u"-" ? store::exportPairs(store->readContents(), exportOptions)
                             : store::exportLibrary(*store, options.file, exportOptions);
    if (!result.complete)
        throw Failure{exportProblemsMessage(result, false)};
    if (!result.problems.empty())
        printNote(exportProblemsMessage(result, true));
    if (options.file == u"-")
        writeStandardOutput(result.bytes);
    else
        printLine(QStringLiteral("已导出 %1 个词条到 %2。").arg(result.written).arg(options.file));
    return 0;
}

int migrate(const LibraryOptions& options, const QString& path) {
    const store::LegacyLibrary legacy = store::readLegacyLibrary(options.file);
    // The store is opened with Store::open's default access; --replace chooses CarryOver::Replace,
    // otherwise pairs are added.
    const auto counts = Store::open(path)->carryOver(
        legacy, options.replace ? Store::CarryOver::Replace : Store::CarryOver::Add);
    printLine(QStringLiteral("已转换：添加 %1 个词条，跳过 %2 个已有的原词；"
                             "关键词和选项已改为旧词库中的设置。")
                  .arg(counts.added)
                  .arg(counts.skipped));
    return 0;
}

int stats(const QString& path) {
    const auto s = store::statsOf(Store::open(path, Store::Access::ReadOnly)->readContents());
    // QString::arg fills the lowest-numbered placeholder left, so the sixth call, the absolute
    // path, lands in %6 at the start of the text.
    printLine(QStringLiteral("词库：%6\n词条：%1\n不同的原词：%2\n重复的原词：%3\n空的替换词：%4\n"
                             "替换链（替换词本身又是原词）：%5")
                  .arg(s.pairs)
                  .arg(s.distinctWords)
                  .arg(s.duplicates)
                  .arg(s.emptyReplacements)
                  .arg(s.chains)
                  .arg(QFileInfo(path).absoluteFilePath()));
    return 0;
}

}  // namespace

int runLibrary(const LibraryOptions& options, const QString& path) {
    return reported([&] {
        // Stats breaks out to the stats(path) call after the switch, so any action value not
        // matched by a return also ends there.
        switch (options.action) {
            case LibraryAction::Import:
                return importList(options, path);
            case LibraryAction::Export:
                return exportList(options, path);
            case LibraryAction::Migrate:
                return migrate(options, path);
            case LibraryAction::Stats:
                break;
        }
        return stats(path);
    });
}

}  // namespace zv::cli
