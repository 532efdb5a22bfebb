#pragma once

// Turning a fuzzer's bytes into the texts the harnesses need, and telling
// the fuzzer of a broken promise.
#include <fuzzer/FuzzedDataProvider.h>
#include <QString>
#include <cstdlib>

namespace zv::fuzz {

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
