#include "rewrite/LibraryCache.h"

namespace zv::rewrite {

std::shared_ptr<const SubstitutionLibrary> LibraryCache::get(const store::WordLibrary& store) {
    const auto revision = store.revision();
    if (!library_ || !(revision == revision_)) {
        library_ = std::make_shared<const SubstitutionLibrary>(store.readContents());
        revision_ = revision;
    }
    return library_;
}

}  // namespace zv::rewrite
