/*
 * Keeps the window's word-library connection and its compiled form, in the same way as WindowStore
 * but over store::WordLibrary. require and compiled throw StoreError while no connection is open.
 */
#include "shell/WindowLibrary.h"

#include "util/ProgramFolder.h"
#include "util/Tolerated.h"

namespace zv::shell {

void WindowLibrary::open(const QString& path) {
    connection_ = store::WordLibrary::open(path);
}

store::WordLibrary& WindowLibrary::require() const {
    // The error names the library path built from the program folder, not the path given to open.
    if (!connection_)
        throw store::StoreError(store::StoreError::Kind::Failed, libraryPath(programFolder_),
                                QStringLiteral("数据库没有打开。"));
    return *connection_;
}

std::shared_ptr<const rewrite::SubstitutionLibrary> WindowLibrary::compiled() {
    return cache_.get(require());
}

void WindowLibrary::prepareAhead() {
    if (connection_)
        tolerated([&] { cache_.prepareAhead(connection_->path()); });
}

}  // namespace zv::shell
