#include "rewrite/LibraryCache.h"

#include "util/Files.h"
#include "util/ProgramFolder.h"

#include <QDir>

namespace zv::rewrite {

QString compiledPathOf(const QString& databasePath) {
    return databasePath + QStringLiteral(".compiled");
}

QString cachedCompiledPathOf(const QString& databasePath) {
    return userCacheFolder() + u'/' + nameForPath(databasePath) + QStringLiteral(".compiled");
}

namespace {

LibraryImage::Source sourceOf(const std::optional<store::DatabaseStamp>& stamp) {
    return stamp ? stamp->values : LibraryImage::Source{};
}

// The compiled file beside the library, else the one in the user's cache.
std::shared_ptr<const LibraryImage> compiledFileFor(const QString& path,
                                                    const store::DatabaseStamp& stamp) {
    if (auto beside = LibraryImage::openFile(compiledPathOf(path), stamp.values))
        return beside;
    return LibraryImage::openFile(cachedCompiledPathOf(path), stamp.values);
}

// Beside the library; where its folder cannot be written (an installed or
// shared library), in the user's cache; where neither can, nowhere: the
// next start compiles again.
void writeCompiledFile(const LibraryImage& image, const QString& path) {
    try {
        image.writeFile(compiledPathOf(path));
        return;
    } catch (const FileError&) {
    }
    try {
        const QString cached = cachedCompiledPathOf(path);
        QDir().mkpath(userCacheFolder());
        image.writeFile(cached);
    } catch (const FileError&) {
    }
}

}  // namespace

PreparedLibrary prepareLibrary(const store::Store& store) {
    const QString& path = store.path();
    const auto before = store::stampOf(path);
    if (before)
        if (auto image = compiledFileFor(path, *before))
            return {std::make_shared<const SubstitutionLibrary>(std::move(image)), before, true};

    auto image = LibraryImage::compile(store.readContentTable(), sourceOf(before));
    // Written only when nothing changed the database while its rows were
    // read: the file must show exactly the state its stamp names.
    const auto after = store::stampOf(path);
    if (before && after == before)
        writeCompiledFile(*image, path);
    return {std::make_shared<const SubstitutionLibrary>(std::move(image)),
            after == before ? before : std::nullopt, false};
}

LibraryCache::~LibraryCache() {
    if (ahead_.valid())
        ahead_.wait();
}

void LibraryCache::prepareAhead(const QString& databasePath) {
    if (ahead_.valid())
        return;
    ahead_ = std::async(std::launch::async, [databasePath] {
        return prepareLibrary(*store::Store::open(databasePath, store::Store::Access::ReadOnly));
    });
}

// The library prepared ahead is taken when it shows the database as it is
// now. A database the background could not read is read again by get(),
// which reports what it meets; any other failure (memory) is the caller's.
bool LibraryCache::adoptPreparedAhead(const store::Store& store) {
    PreparedLibrary ahead;
    try {
        ahead = ahead_.get();
    } catch (const store::StoreError&) {
        return false;
    }
    if (!ahead.stamp || ahead.stamp != store::stampOf(store.path()))
        return false;
    prepared_ = std::move(ahead);
    revision_ = store.revision();
    return true;
}

// A library whose image proved damaged is never current: preparing it
// again compiles the rows afresh, since its file is gone or refused.
bool LibraryCache::current(const store::Store& store) const {
    if (!prepared_.library || prepared_.library->image().isSetAside())
        return false;
    if (prepared_.stamp)
        return prepared_.stamp == store::stampOf(store.path());
    return store.revision() == revision_;
}

std::shared_ptr<const SubstitutionLibrary> LibraryCache::get(const store::Store& store) {
    const bool adopted = ahead_.valid() && adoptPreparedAhead(store);
    if (!adopted && !current(store)) {
        prepared_ = prepareLibrary(store);
        revision_ = store.revision();
    }
    return prepared_.library;
}

}  // namespace zv::rewrite
