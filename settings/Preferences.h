#pragma once

#include "store/Store.h"

namespace zv::settings {

// 按词替换: whether articles are rewritten by words, as the window's menu
// last left it; off when never chosen or the file cannot say.
bool storedRewriteByWords(const store::Store& store);
// Keeps the choice for the window and the command line. Throws StoreError.
void storeRewriteByWords(store::Store& store, bool byWords);

// 标出替换和关键词: whether the output editor shows in colour what the last
// rewrite replaced and inserted; on when never chosen or the file cannot say.
bool storedHighlight(const store::Store& store);
// Throws StoreError.
void storeHighlight(store::Store& store, bool shown);

// The folder of the article last opened or saved in the window, where its
// file dialogs start; empty when there was none or the file cannot say.
QString storedArticleFolder(const store::Store& store);
// Throws StoreError.
void storeArticleFolder(store::Store& store, const QString& folder);

}  // namespace zv::settings
