// The word segmenter on segmentation dictionaries that are wrong but signed.
// The fuzzer's bytes are laid over a real compiled dictionary of a few words
// and its checksum made anew, so that the forgery gets past the checks meant
// for accidents and reaches the checks of the numbers inside. The dictionary
// may be refused, and segmenting with it may end with SegmenterError;
// nothing else may happen: no crash, no read outside the file, no endless
// loop. Whatever the dictionary says, a boundary is only ever one of ICU's.
//
// The input: a byte whose low five bits count the patches; the patches,
// each a region (a section, or the header after its magic and checksum), a
// place in it (four bytes, little-endian, taken modulo its length) and one
// to eight bytes to put there; then a text, each byte a letter of the
// words' alphabet, 0xFD followed by two bytes any code unit.
#include "FuzzInput.h"
#include "rewrite/WordSegmenter.h"

#include <sys/mman.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <vector>

using namespace zv;
using namespace Qt::StringLiterals;
using Dictionary = rewrite::SegmentDictionary;

namespace {

// Words of one to three units that share beginnings, symbols that ICU cuts
// one from another, a word of no frequency and one given twice.
const QByteArray kWords =
    "许可 100 n\n许可证 50 n\n证 10 n\n有 30 n\n大 20 n\n大量 40 n\n有大 1 n\n量 5 n\n"
    "+# 10 x\n#& 10 x\n& 10 x\n+ 10 x\n%- 1000 x\n% 1 x\n- 1 x\n-+ 5 x\n#- 0 x\n% 100 x\n"
    "T恤 5 n\nC++ 3 n\n";

const QByteArray& baseDictionary() {
    static const QByteArray bytes = Dictionary::compile(kWords);
    return bytes;
}

// Where the patches of each region go: [begin, end) of the bytes.
std::vector<std::pair<std::size_t, std::size_t>> regions() {
    Dictionary::Header header;
    std::memcpy(&header, baseDictionary().constData(), sizeof header);
    std::vector<std::pair<std::size_t, std::size_t>> out{{16, sizeof header}};
    for (const Dictionary::Extent& e : header.sections)
        out.emplace_back(std::size_t(e.offset), std::size_t(e.offset + e.bytes));
    return out;
}

void patch(QByteArray& bytes, fuzz::ByteInput& in) {
    static const std::vector<std::pair<std::size_t, std::size_t>> places = regions();
    const auto& [begin, end] = places[in.byte() % places.size()];
    const std::size_t at = begin + in.word() % (end - begin);
    const std::size_t length = 1 + in.byte() % 8;
    for (std::size_t i = 0; i < length && at + i < end; ++i)
        bytes[qsizetype(at + i)] = char(in.byte());
}

QString text(fuzz::ByteInput& in) {
    static const QString alphabet = u"许可证有大量+#&%-_T恤C ，\n\r𠮷a1"_s;
    QString out;
    while (!in.empty()) {
        const std::uint8_t b = in.byte();
        if (b == 0xFD)
            out += QChar(char16_t(in.byte() | in.byte() << 8));
        else
            out += alphabet[b % alphabet.size()];
    }
    return out;
}

// The dictionary as a file in memory, reached through /proc.
QString fileOf(const QByteArray& bytes) {
    static const int fd = ::memfd_create("segment.dict", MFD_CLOEXEC);
    fuzz::require(fd >= 0 && ::ftruncate(fd, 0) == 0 &&
                  ::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0) == bytes.size());
    return u"/proc/self/fd/"_s + QString::number(fd);
}

std::vector<bool> icuBoundaries(const QString& text) {
    static std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), status));
    }();
    const icu::UnicodeString copy(QStringView(text).utf16(), std::int32_t(text.size()));
    iterator->setText(copy);
    std::vector<bool> at(std::size_t(text.size()) + 1, false);
    for (std::int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next())
        at[std::size_t(p)] = true;
    return at;
}

void segment(const QString& path, const QString& text) {
    try {
        const rewrite::WordSegmenter segmenter(path);
        const rewrite::WordBoundaries boundaries = segmenter.boundaries(text, 1);
        const std::vector<bool> icu = icuBoundaries(text);
        fuzz::require(boundaries.at(0) && boundaries.at(text.size()));
        for (qsizetype i = 0; i <= text.size(); ++i)
            fuzz::require(!boundaries.at(i) || icu[std::size_t(i)]);
    } catch (const rewrite::SegmenterError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteInput in(data, size);
    const std::uint8_t first = in.byte();
    QByteArray bytes = baseDictionary();
    for (int patches = first & 0x1F; patches > 0; --patches)
        patch(bytes, in);
    Dictionary::seal(std::as_writable_bytes(std::span(bytes.data(), std::size_t(bytes.size()))));
    segment(fileOf(bytes), text(in));
    return 0;
}
