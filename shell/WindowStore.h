#pragma once

#include "rewrite/LibraryCache.h"
#include "store/Store.h"

#include <QString>
#include <functional>
#include <memory>

namespace zv::shell {

// The store as the parts of the main window share it: open from the
// window's load until it closes, with the library compiled for rewriting,
// and whether the library may change just now.
class WindowStore {
public:
    explicit WindowStore(QString programFolder) : programFolder_(std::move(programFolder)) {}

    // Throws store::StoreError.
    void open(const QString& path);
    void close() { connection_.reset(); }
    // The connection, or null once it is closed (or before the load).
    store::Store* get() const { return connection_.get(); }
    // The connection, or a StoreError once it is closed.
    store::Store& require() const;
    // The library compiled for rewriting. Throws store::StoreError.
    std::shared_ptr<const rewrite::SubstitutionLibrary> compiled();

    // Starts compiling the library again in the background after a write of
    // the window's own: any write changes the state the compiled library is
    // checked against, so the next rewrite would otherwise wait for it.
    void prepareAhead();

    // Says whether a change must wait (and has told the user so).
    void setWriteGuard(std::function<bool()> refuses) { writeGuard_ = std::move(refuses); }
    bool refuseWrite() const { return writeGuard_ && writeGuard_(); }

private:
    QString programFolder_;
    std::unique_ptr<store::Store> connection_;
    rewrite::LibraryCache cache_;
    std::function<bool()> writeGuard_;
};

}  // namespace zv::shell
