// The loader and the engine on compiled libraries that are wrong but signed.
// The fuzzer's bytes are laid over a real image of a small library, and the
// header's size and checksum made anew as compiling makes them, so that the
// forgery gets past the checks meant for accidents and reaches the checks
// of the numbers inside. The image may be refused, and a rewrite with it
// may end with DamagedImageError or MissingReplacementError; nothing else
// may happen: no crash, no read outside the image, no endless loop.
//
// The input: a byte whose low five bits count the patches, whose next two
// pick the way of rewriting (whole text or per clause, with spans or not) and
// whose top bit picks the library with a word that holds a space; the
// patches, each a region (a section, or the
// header after its magic and checksum), a place in it (four bytes, little-endian, taken modulo its
// length) and one to eight bytes to put there; then up to three texts, split at 0xFE, each byte a
// letter of the words' alphabet, 0xFD followed by two bytes any code unit.
#include "FuzzInput.h"
#include "rewrite/LibraryImage.h"
#include "rewrite/Substitution.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

using namespace zv;
using namespace Qt::StringLiterals;
using Image = rewrite::LibraryImage;

namespace {

// Words that reach every table: two rows of one word, a replacement that
// holds a word, a word without a replacement, fail and output links, and a
// state of ten children found through hash buckets; with a word that holds
// a space, the guard is fed through the automaton instead of flagging the
// words listed in each replacement.
std::vector<std::byte> compiled(bool withSpace) {
    std::vector<store::ContentRow> rows{
        {u"面对"_s, u"面临"_s},  {u"挫折"_s, u"困难"_s}, {u"abc"_s, u"X"_s},
        {u"bc"_s, u"Y"_s},       {u"面对"_s, u"应对"_s}, {u"困难"_s, u"难题"_s},
        {u"zz"_s, std::nullopt}, {u""_s, u"E"_s},        {std::nullopt, u"N"_s}};
    for (int i = 0; i < 10; ++i)
        rows.push_back({u"k"_s + QString::number(i), u"K"_s});
    if (withSpace)
        rows.push_back({u"c a"_s, u"Z"_s});
    const auto image = Image::compile(rows);
    return std::vector<std::byte>(image->bytes().begin(), image->bytes().end());
}

const std::vector<std::byte>& baseImage(bool withSpace) {
    static const std::vector<std::byte> bytes[2] = {compiled(false), compiled(true)};
    return bytes[withSpace ? 1 : 0];
}

// Where the patches of each region go: [begin, end) of the bytes.
std::vector<std::pair<std::size_t, std::size_t>> regions(bool withSpace) {
    const auto image = Image::fromBytes(baseImage(withSpace));
    std::vector<std::pair<std::size_t, std::size_t>> out{
        {16, std::size_t(image->extent(Image::kRows).offset)}};
    for (std::uint32_t s = 0; s < Image::kSectionCount; ++s) {
        const Image::Extent e = image->extent(Image::Section(s));
        if (e.bytes > 0)
            out.emplace_back(std::size_t(e.offset), std::size_t(e.offset + e.bytes));
    }
    return out;
}

void patch(std::vector<std::byte>& bytes, bool withSpace, fuzz::ByteInput& in) {
    static const std::vector<std::pair<std::size_t, std::size_t>> all[2] = {regions(false),
                                                                            regions(true)};
    const auto& places = all[withSpace ? 1 : 0];
    const auto& [begin, end] = places[in.byte() % places.size()];
    const std::size_t at = begin + in.word() % (end - begin);
    const std::size_t length = 1 + in.byte() % 8;
    for (std::size_t i = 0; i < length && at + i < end; ++i)
        bytes[at + i] = std::byte(in.byte());
}

std::vector<QString> texts(fuzz::ByteInput& in) {
    static const QString alphabet = u"面对挫折困难临abcdkz0159 ，x"_s;
    std::vector<QString> out(1);
    while (!in.empty() && out.size() <= 3) {
        const std::uint8_t b = in.byte();
        if (b == 0xFE)
            out.emplace_back();
        else if (b == 0xFD)
            out.back() += QChar(char16_t(in.byte() | in.byte() << 8));
        else
            out.back() += alphabet[b % alphabet.size()];
    }
    return out;
}

// Once a pass finds the damage, every later pass with the image fails at
// once: the texts after it test nothing more.
void rewriteAll(const std::vector<std::byte>& bytes, int way, const std::vector<QString>& texts) {
    const auto image = Image::fromBytes(bytes);
    if (!image)
        return;
    const rewrite::SubstitutionLibrary library(image);
    rewrite::Spans spans;
    rewrite::PassOptions options;
    options.threads = 1;
    options.spans = (way & 2) != 0 ? &spans : nullptr;
    for (const QString& text : texts) {
        try {
            if ((way & 1) != 0)
                library.substituteClauses(text, options);
            else
                library.substitute(text, options);
        } catch (const rewrite::DamagedImageError&) {
            return;
        } catch (const rewrite::MissingReplacementError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteInput in(data, size);
    const std::uint8_t first = in.byte();
    const bool withSpace = (first & 0x80) != 0;
    // One buffer for every run: fresh pages for each would cost more than
    // the rewriting.
    static std::vector<std::byte> bytes;
    bytes = baseImage(withSpace);
    for (int patches = first & 0x1F; patches > 0; --patches)
        patch(bytes, withSpace, in);
    Image::seal(bytes);
    rewriteAll(bytes, (first >> 5) & 3, texts(in));
    return 0;
}
