#pragma once

#include "store/WordLibrary.h"

namespace zv::settings {

// 按词替换: whether articles are rewritten by words, as the window's menu
// last left it; off when never chosen or the file cannot say.
bool storedRewriteByWords(const store::WordLibrary& library);
// Keeps the choice for the window and the command line. Throws StoreError.
void storeRewriteByWords(store::WordLibrary& library, bool byWords);

}  // namespace zv::settings
