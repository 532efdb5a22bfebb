#pragma once

#include "store/Rows.h"

#include <vector>

namespace zv::store {

// Figures about a word library, for users who keep large ones.
struct LibraryStats {
    std::size_t pairs = 0;              // rows
    std::size_t distinctWords = 0;      // different original words
    std::size_t duplicates = 0;         // rows whose word an earlier row has
    std::size_t emptyReplacements = 0;  // rows whose replacement is empty or NULL
    std::size_t chains = 0;             // rows whose replacement is itself an original word
};

LibraryStats statsOf(const std::vector<ContentRow>& rows);

}  // namespace zv::store
