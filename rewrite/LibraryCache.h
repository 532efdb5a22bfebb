#pragma once

#include "rewrite/Substitution.h"
#include "store/WordLibrary.h"

#include <memory>

namespace zv::rewrite {

// The word library prepared for rewriting, kept between generations and
// prepared again only when the stored library changed, by this program or by
// another one.
class LibraryCache {
public:
    // Throws store::StoreError when the library cannot be read.
    std::shared_ptr<const SubstitutionLibrary> get(const store::WordLibrary& store);

private:
    store::WordLibrary::Revision revision_;
    std::shared_ptr<const SubstitutionLibrary> library_;
};

}  // namespace zv::rewrite
