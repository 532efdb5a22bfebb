#pragma once

// A compiled library changed on purpose and sealed again as compiling seals
// one, checksum and all: what someone who can write the program folder
// could leave there, past the checks meant for accidents.
#include "rewrite/LibraryImage.h"

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>

namespace zv::test {

class ForgedImage {
public:
    using Image = rewrite::LibraryImage;
    using Section = Image::Section;

    explicit ForgedImage(const Image& image)
        : bytes_(reinterpret_cast<const char*>(image.bytes().data()),
                 qsizetype(image.bytes().size())) {
        for (std::uint32_t s = 0; s < Image::kSectionCount; ++s)
            extents_[s] = image.extent(Section(s));
    }
    explicit ForgedImage(const QByteArray& compiledFile) : ForgedImage(*whole(compiledFile)) {}

    template <typename T>
    std::size_t count(Section s) const {
        return std::size_t(extents_[s].bytes / sizeof(T));
    }
    template <typename T>
    T get(Section s, std::size_t index) const {
        T item;
        std::memcpy(&item, bytes_.constData() + place<T>(s, index), sizeof item);
        return item;
    }
    template <typename T>
    void set(Section s, std::size_t index, const T& item) {
        std::memcpy(bytes_.data() + place<T>(s, index), &item, sizeof item);
    }
    template <typename T, typename Change>
    void change(Section s, std::size_t index, Change&& change) {
        T item = get<T>(s, index);
        change(item);
        set(s, index, item);
    }

    // A section told by the header to hold nothing, where it was.
    void emptySection(Section s) {
        const Image::Extent was = extents_[s];
        std::size_t headerEnd = std::size_t(bytes_.size());
        for (const Image::Extent& e : extents_)
            headerEnd = std::min(headerEnd, std::size_t(e.offset));
        const char* const pattern = reinterpret_cast<const char*>(&was);
        const char* const end = bytes_.constData() + headerEnd;
        const char* const at = std::search(bytes_.constData(), end, pattern, pattern + sizeof was);
        if (at == end)
            qFatal("section %u is not in the header", unsigned(s));
        const Image::Extent now{was.offset, 0};
        std::memcpy(bytes_.data() + (at - bytes_.constData()), &now, sizeof now);
        extents_[s] = now;
    }

    // The bytes with the size in the header made theirs and a valid checksum.
    QByteArray sealed() {
        Image::seal(std::as_writable_bytes(std::span(bytes_.data(), std::size_t(bytes_.size()))));
        return bytes_;
    }
    std::shared_ptr<const Image> image() { return readBack(sealed()); }
    QByteArray& bytes() { return bytes_; }

    static std::shared_ptr<const Image> readBack(const QByteArray& bytes) {
        return Image::fromBytes(
            std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))));
    }

private:
    static std::shared_ptr<const Image> whole(const QByteArray& compiledFile) {
        auto image = readBack(compiledFile);
        if (!image)
            qFatal("not a whole compiled library");
        return image;
    }
    template <typename T>
    std::size_t place(Section s, std::size_t index) const {
        if (index >= count<T>(s))
            qFatal("item %zu is beyond section %u", index, unsigned(s));
        return std::size_t(extents_[s].offset) + index * sizeof(T);
    }

    QByteArray bytes_;
    std::array<Image::Extent, Image::kSectionCount> extents_{};
};

// A compiled file whose every row names a word beyond the words, sealed: any
// row that would apply crashed the rewrite once.
inline QByteArray withEveryRowsWordOutOfRange(const QByteArray& compiledFile) {
    ForgedImage forged(compiledFile);
    for (std::size_t r = 0; r < forged.count<ForgedImage::Image::Row>(ForgedImage::Image::kRows);
         ++r)
        forged.change<ForgedImage::Image::Row>(ForgedImage::Image::kRows, r,
                                               [](auto& row) { row.word = 0x7fffffff; });
    return forged.sealed();
}

}  // namespace zv::test
