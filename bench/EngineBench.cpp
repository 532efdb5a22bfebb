// The rewriting engine on a real word library and article, against the
// row-by-row pass it must equal.
//
//   zv-engine-bench [benchmark flags] WORDS.txt ARTICLE.txt [BIG_ARTICLE.txt]
//
// WORDS.txt holds one "原词→替换词" pair a line.
#include "ReferenceRewrite.h"
#include "rewrite/Rewrite.h"
#include "rewrite/Substitution.h"
#include "util/Text.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <cstdio>
#include <cstdlib>

using namespace zv;

namespace {

std::vector<store::ContentRow> gRows;
QString gArticle;
QString gBigArticle;
std::unique_ptr<rewrite::SubstitutionLibrary> gLibrary;

QString readText(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    return withCrLfBreaks(QString::fromUtf8(file.readAll()));
}

std::vector<store::ContentRow> readPairs(const char* path) {
    std::vector<store::ContentRow> rows;
    for (const QString& line : readText(path).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype arrow = line.indexOf(u'→');
        if (arrow > 0)
            rows.push_back({line.left(arrow), line.mid(arrow + 1)});
    }
    return rows;
}

void setCounters(benchmark::State& state, const QString& text) {
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
    state.counters["rows"] = double(gRows.size());
}

void BM_BuildLibrary(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(rewrite::SubstitutionLibrary(gRows));
    state.counters["rows"] = double(gRows.size());
}

// One pass of the automaton alone over the big article, every match counted:
// the floor under both modes.
void BM_Automaton_Scan(benchmark::State& state) {
    const rewrite::AhoCorasick automaton = gLibrary->image().automaton();
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        automaton.forEachMatch(gBigArticle, [&](int, qsizetype) { ++matches; });
        benchmark::DoNotOptimize(matches);
    }
    setCounters(state, gBigArticle);
    state.counters["matches"] = double(matches);
}

void BM_Engine_WholeText(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(gLibrary->substitute(gArticle));
    setCounters(state, gArticle);
}

void BM_Engine_PerClause(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(gLibrary->substituteClauses(gArticle));
    setCounters(state, gArticle);
}

void BM_RowByRow_WholeText(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(test::referencePass(gRows, gArticle));
    setCounters(state, gArticle);
}

void BM_RowByRow_PerClause(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(test::referenceClauses(gRows, gArticle));
    setCounters(state, gArticle);
}

// The range argument is the number of threads; 0 for one per core.
void BM_Engine_WholeText_BigArticle(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(gLibrary->substitute(gBigArticle, unsigned(state.range(0))));
    setCounters(state, gBigArticle);
}

void BM_Engine_PerClause_BigArticle(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            gLibrary->substituteClauses(gBigArticle, unsigned(state.range(0))));
    setCounters(state, gBigArticle);
}

// Pieces of about 10 KB of UTF-8 cut from the article, as the benchmark
// data's batch and stream cut theirs.
std::vector<QString> articlePieces() {
    constexpr qsizetype kPiece = 4000;  // characters
    std::vector<QString> pieces;
    for (qsizetype i = 0; i < 25; ++i)
        pieces.push_back(gArticle.mid(i * 3989 % (gArticle.size() - kPiece), kPiece));
    return pieces;
}

// The whole rewrite, traced, on one thread with the report a stream
// gives of each article (whole text, no keywords), over 10 KB articles: the
// work of one core of a batch or a stream, without reading or writing.
void BM_Rewrite_Articles10KB(benchmark::State& state) {
    const std::vector<QString> pieces = articlePieces();
    qsizetype bytes = 0;
    for (const QString& piece : pieces)
        bytes += piece.toUtf8().size();
    rewrite::RewriteRequest base;
    base.threads = 1;
    for (auto _ : state) {
        for (const QString& piece : pieces) {
            rewrite::RewriteRequest request = base;
            request.source = piece;
            rewrite::SeededRandom random(1);
            benchmark::DoNotOptimize(rewrite::rewriteTraced(std::move(request), *gLibrary, random));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);  // of UTF-8, as the files hold them
    state.counters["rows"] = double(gRows.size());
}

// The engine is only worth measuring when it gives the row-by-row result.
void checkIdenticalOutput() {
    const bool whole = gLibrary->substitute(gArticle) == test::referencePass(gRows, gArticle);
    const bool clauses =
        gLibrary->substituteClauses(gArticle) == test::referenceClauses(gRows, gArticle);
    std::fprintf(stderr, "identical output to the row-by-row pass: whole text %s, per clause %s\n",
                 whole ? "yes" : "NO", clauses ? "yes" : "NO");
    if (!whole || !clauses)
        std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s [benchmark flags] WORDS.txt ARTICLE.txt [BIG_ARTICLE.txt]\n",
                     argv[0]);
        return 2;
    }
    gRows = readPairs(argv[1]);
    gArticle = readText(argv[2]);
    gLibrary = std::make_unique<rewrite::SubstitutionLibrary>(gRows);
    std::fprintf(stderr, "%zu rows, article of %lld UTF-16 code units\n", gRows.size(),
                 static_cast<long long>(gArticle.size()));
    if (!std::getenv("ZV_BENCH_NO_CHECK"))  // for profiling the engine alone
        checkIdenticalOutput();

    benchmark::RegisterBenchmark("BuildLibrary", BM_BuildLibrary)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Engine/WholeText", BM_Engine_WholeText)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Engine/PerClause", BM_Engine_PerClause)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Rewrite/10KB", BM_Rewrite_Articles10KB)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("RowByRow/WholeText", BM_RowByRow_WholeText)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("RowByRow/PerClause", BM_RowByRow_PerClause)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    if (argc > 3) {
        gBigArticle = readText(argv[3]);
        benchmark::RegisterBenchmark("Automaton/Scan/1MB", BM_Automaton_Scan)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Engine/WholeText/1MB", BM_Engine_WholeText_BigArticle)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Engine/PerClause/1MB", BM_Engine_PerClause_BigArticle)
            ->ArgName("threads")
            ->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
