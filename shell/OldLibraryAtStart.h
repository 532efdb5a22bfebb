#pragma once

#include "util/Messages.h"

#include <QString>

namespace zv::shell {

// Users copy their old program folder over the new one: its library is an
// Access file. When the library at `path` is one, the user is asked: on 是
// it is carried over in place (the old file kept beside it) and said so,
// with the pairs that came across; on 否 it stays as it is, and the start
// stops with a StoreError that says how to carry it over later. Any other
// file is left to the start to judge.
void offerToCarryOverOldLibrary(const QString& path, Messages& messages);

}  // namespace zv::shell
