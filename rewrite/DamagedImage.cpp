/*
 * Throws DamagedImageError naming the failed check, with no file and not gone.
 */
#include "rewrite/DamagedImage.h"

namespace zv::rewrite {

void throwDamaged(const char* what) {
    throw DamagedImageError(what);
}

}  // namespace zv::rewrite
