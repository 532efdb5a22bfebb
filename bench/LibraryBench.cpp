// The word library at real size: importing the real 42,536-pair file,
// carrying over an old Jet file of the same pairs, filtering a 200,000-entry
// list per keystroke, and the window's start with 200,000 pairs.
//
//   zv-library-bench [benchmark flags] SUPPLIED.db WORDS-42537.txt LEGACY.mdb LIBRARY-200000.db
//                    [LIBRARY-42536.db ARTICLES-FOLDER [ARTICLE-100K.txt [ARTICLE-1M.txt]]]
#include "rewrite/LibraryCache.h"
#include "shell/BatchDialog.h"
#include "shell/MainWindow.h"
#include "shell/OutputPane.h"
#include "shell/ReplacementHighlighter.h"
#include "shell/SourcePane.h"
#include "shell/WordListModel.h"
#include "store/Store.h"
#include "store/WordImport.h"
#include "util/Files.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <cstdio>

using namespace zv;

namespace {

QString gSupplied, gWords, gLegacy, gLibrary200k, gLibraryReal, gArticles, gArticle100k, gArticle1m;

// A fresh copy of the supplied library, made outside the measured time.
QString freshLibrary(benchmark::State& state, const QTemporaryDir& dir) {
    state.PauseTiming();
    const QString path = dir.filePath(QStringLiteral("LikeWords.db"));
    QFile::remove(path);
    QFile::copy(gSupplied, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    state.ResumeTiming();
    return path;
}

void BM_ImportRealLibrary(benchmark::State& state) {
    QTemporaryDir dir;
    std::size_t added = 0;
    for (auto _ : state) {
        const auto store = store::Store::open(freshLibrary(state, dir));
        const auto plan =
            store::planImport(readWholeFile(gWords, qint64(1) << 30), store->words(), {});
        store->importPairs(plan);
        added = plan.additions().size();
    }
    state.counters["pairs added"] = double(added);
}

void BM_CarryOverJetFile(benchmark::State& state) {
    QTemporaryDir dir;
    std::size_t added = 0;
    for (auto _ : state) {
        const auto store = store::Store::open(freshLibrary(state, dir));
        added =
            store->carryOver(store::readLegacyLibrary(gLegacy), store::Store::CarryOver::Replace)
                .added;
    }
    state.counters["pairs"] = double(added);
}

// Typing "的", then "的确": each keystroke filters the whole list anew or
// narrows the last result.
void BM_FilterKeystroke(benchmark::State& state) {
    std::vector<store::WordEntry> entries;
    for (const auto& row : store::Store::open(gLibrary200k)->readContents())
        entries.push_back(store::wordEntry(row));
    shell::WordListModel model;
    model.setEntries(std::move(entries));
    const QString typed = QString::fromUtf16(u"的确");
    const auto keystroke = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        model.setFilter(typed.left(keystroke));  // what the earlier keystrokes left
        state.ResumeTiming();
        model.setFilter(typed.left(keystroke + 1));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["entries"] = double(model.entryCount());
}

// A program folder of the benchmark's own with a copy of a library.
class Program {
public:
    explicit Program(const QString& library) {
        QDir(dir_.path()).mkpath(QStringLiteral("data"));
        QFile::copy(library, database());
    }
    QString path() const { return dir_.path(); }
    QString database() const { return dir_.filePath(QStringLiteral("data/LikeWords.db")); }

private:
    QTemporaryDir dir_;
};

QString articleText(const QString& path) {
    return QString::fromUtf8(readWholeFile(path, qint64(1) << 30));
}

void BM_WindowStart200k(benchmark::State& state) {
    const Program program(gLibrary200k);
    for (auto _ : state) {
        shell::MainWindow window(shell::AppContext{program.path()});
        window.load();
        window.show();
        QCoreApplication::processEvents();
    }
}

// The first rewrite right after the window's start, with 200,000 pairs
// and a 100 KB article: with the compiled library file beside the database
// (argument 1), and without it, as after a change by another program (0).
void BM_WindowFirstRewrite(benchmark::State& state) {
    const Program program(gLibrary200k);
    const QString db = program.database();
    const QString text = articleText(gArticle100k);
    rewrite::SeededRandom random(1);
    // A file this program has opened before: its schema upgraded at that
    // first start, which would change its state once more.
    store::Store::open(db)->upgrade();
    if (state.range(0) == 1)
        rewrite::prepareLibrary(*store::Store::open(db));
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) == 0)
            QFile::remove(rewrite::compiledPathOf(db));
        auto window = std::make_unique<shell::MainWindow>(
            shell::AppContext{program.path(), nullptr, &random});
        window->load();
        window->show();
        QCoreApplication::processEvents();
        window->sourcePane().editor()->setPlainText(text);
        state.ResumeTiming();
        window->rewrite();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// A rewrite of the 1 MB article in the window with the real library:
// substitution, the report, the text into the output editor and, on the
// next turn of the event loop, the colours of every replacement.
void BM_WindowRewriteHighlighted(benchmark::State& state) {
    const Program program(gLibraryReal);
    rewrite::SeededRandom random(1);
    shell::MainWindow window(shell::AppContext{program.path(), nullptr, &random});
    window.load();
    window.show();
    window.sourcePane().editor()->setPlainText(articleText(gArticle1m));
    window.rewrite();  // the library ready, once
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.rewrite();
        QCoreApplication::processEvents();
    }
    // How many paragraphs of the output show colours: all of them hold
    // replacements.
    int coloured = 0;
    const auto* output = window.outputPane().controls().outputEditor;
    for (QTextBlock b = output->document()->begin(); b.isValid(); b = b.next())
        coloured += b.layout()->formats().isEmpty() ? 0 : 1;
    state.counters["coloured paragraphs"] = coloured;
}

// The window's 批量伪原创 over 1,000 articles, from the click on 开始 to the
// summary: the library prepared, the articles rewritten on all cores.
void BM_WindowBatch(benchmark::State& state) {
    const Program program(gLibraryReal);
    rewrite::SeededRandom random(1);
    shell::MainWindow window(shell::AppContext{program.path(), nullptr, &random});
    window.load();
    window.showBatch();
    auto* dialog = window.findChild<shell::BatchDialog*>();
    dialog->addInputs({gArticles});
    dialog->setOutputFolder(program.path() + QStringLiteral("/out"));
    dialog->findChild<QCheckBox*>(QStringLiteral("overwrite"))->setChecked(true);
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(dialog, &shell::BatchDialog::batchFinished, &loop, &QEventLoop::quit);
        dialog->start();
        loop.exec();
    }
    state.counters["articles"] = double(dialog->report()->done);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s [benchmark flags] SUPPLIED.db WORDS.txt LEGACY.mdb "
                     "LIBRARY-200000.db\n",
                     argv[0]);
        return 2;
    }
    gSupplied = QString::fromLocal8Bit(argv[1]);
    gWords = QString::fromLocal8Bit(argv[2]);
    gLegacy = QString::fromLocal8Bit(argv[3]);
    gLibrary200k = QString::fromLocal8Bit(argv[4]);
    if (argc > 8) {
        gArticle1m = QString::fromLocal8Bit(argv[8]);
        benchmark::RegisterBenchmark("Window/rewrite/42536pairs/1MB/highlighted",
                                     BM_WindowRewriteHighlighted)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    if (argc > 7) {
        gArticle100k = QString::fromLocal8Bit(argv[7]);
        benchmark::RegisterBenchmark("Window/firstRewrite/200000pairs/100KB", BM_WindowFirstRewrite)
            ->ArgName("compiledFile")
            ->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    if (argc > 6) {
        gLibraryReal = QString::fromLocal8Bit(argv[5]);
        gArticles = QString::fromLocal8Bit(argv[6]);
        benchmark::RegisterBenchmark("Window/batch/1000articles", BM_WindowBatch)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("Import/42536pairs", BM_ImportRealLibrary)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CarryOver/Jet42536pairs", BM_CarryOverJetFile)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Filter/200000entries/keystroke", BM_FilterKeystroke)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Window/start/200000pairs", BM_WindowStart200k)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
