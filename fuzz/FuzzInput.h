#pragma once

// Turning a fuzzer's bytes into the texts the harnesses need, and telling
// the fuzzer of a broken promise.
#include <fuzzer/FuzzedDataProvider.h>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zv::fuzz {

// A fuzzer's bytes taken one at a time, or four as a little-endian number;
// zeros once they run out.
class ByteInput {
public:
    ByteInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= std::uint32_t(byte()) << (8 * i);
        return w;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A text over a small alphabet, so that words occur, overlap and chain, with
// now and then any code unit at all (a lone surrogate included).
inline QString smallText(FuzzedDataProvider& data, std::size_t maxLength,
                         QStringView alphabet = u"aab，c <>\n\r") {
    QString out;
    const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, maxLength);
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i) {
        const auto pick = data.ConsumeIntegral<std::uint8_t>();
        if (pick < 248)
            out += alphabet[pick % alphabet.size()];
        else
            out += QChar(data.ConsumeIntegral<char16_t>());
    }
    return out;
}

// A promise the code under test broke: the fuzzer keeps the input.
inline void require(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace zv::fuzz
