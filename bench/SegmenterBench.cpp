// Word boundaries on a real article: the segmenter on one thread and on
// every core, ICU's iterator alone (the floor under it), and opening the
// compiled dictionary.
//
//   zv-segmenter-bench [benchmark flags] segment.dict segment-phrases.dict ARTICLE-1M.txt
#include "rewrite/WordSegmenter.h"

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <QFile>
#include <cstdio>
#include <cstdlib>

using namespace zv;

namespace {

QString gDictionary;
QString gPhrases;
QString gArticle;

QString readText(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    return QString::fromUtf8(file.readAll());
}

void setCounters(benchmark::State& state, qsizetype words) {
    state.SetBytesProcessed(state.iterations() * gArticle.size() * 2);
    state.counters["words"] = double(words);
}

// The mapping and its checks, the checksum over the whole file among them.
void BM_OpenDictionary(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(rewrite::SegmentDictionary(gDictionary));
}

// The dictionary and ICU's iterator, as a rewrite by words prepares them.
void BM_OpenSegmenter(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(rewrite::WordSegmenter(gDictionary, gPhrases));
}

// The range argument is the number of threads; 0 for one per core.
void BM_Segment(benchmark::State& state) {
    const rewrite::WordSegmenter segmenter(gDictionary, gPhrases);
    qsizetype words = 0;
    for (auto _ : state)
        words = segmenter.boundaries(gArticle, unsigned(state.range(0))).count() - 1;
    setCounters(state, words);
}

void BM_IcuAlone(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), status));
    qsizetype words = 0;
    for (auto _ : state) {
        UText text = UTEXT_INITIALIZER;
        utext_openUChars(&text, QStringView(gArticle).utf16(), gArticle.size(), &status);
        iterator->setText(&text, status);
        words = 0;
        while (iterator->next() != icu::BreakIterator::DONE)
            ++words;
        utext_close(&text);
    }
    setCounters(state, words);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s [benchmark flags] segment.dict segment-phrases.dict ARTICLE-1M.txt\n",
                     argv[0]);
        return 2;
    }
    gDictionary = QString::fromLocal8Bit(argv[1]);
    gPhrases = QString::fromLocal8Bit(argv[2]);
    gArticle = readText(argv[3]);

    benchmark::RegisterBenchmark("Segmenter/OpenDictionary", BM_OpenDictionary)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Segmenter/Open", BM_OpenSegmenter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Segmenter/1MB", BM_Segment)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Segmenter/IcuAlone/1MB", BM_IcuAlone)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
