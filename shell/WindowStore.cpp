/*
 * Holds the main window's store connection from open until close, and hands out the compiled
 * library through a cache fed from that connection. compiled throws through require while the
 * connection is closed.
 */
#include "shell/WindowStore.h"

#include "util/ProgramFolder.h"
#include "util/Tolerated.h"

namespace zv::shell {

void WindowStore::open(const QString& path) {
    connection_ = store::Store::open(path);
}

store::Store& WindowStore::require() const {
    if (!connection_)
        throw store::StoreError(store::StoreError::Kind::Failed, libraryPath(programFolder_),
                                QStringLiteral("数据库没有打开。"));
    return *connection_;
}

std::shared_ptr<const rewrite::SubstitutionLibrary> WindowStore::compiled() {
    return cache_.get(require());
}

void WindowStore::prepareAhead() {
    // There is nothing to prepare while the store is closed.
    if (connection_)
        tolerated([&] { cache_.prepareAhead(connection_->path()); });
}

}  // namespace zv::shell
