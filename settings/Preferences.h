#pragma once

#include "store/WordLibrary.h"

namespace zv::settings {

// 按词替换: whether articles are rewritten by words, as the window's menu
// last left it; off when never chosen or the file cannot say.
bool storedRewriteByWords(const store::WordLibrary& library);
// Keeps the choice for the window and the command line. Throws StoreError.
void storeRewriteByWords(store::WordLibrary& library, bool byWords);

// The folder of the article last opened or saved in the window, where its
// file dialogs start; empty when there was none or the file cannot say.
QString storedArticleFolder(const store::WordLibrary& library);
// Throws StoreError.
void storeArticleFolder(store::WordLibrary& library, const QString& folder);

}  // namespace zv::settings
