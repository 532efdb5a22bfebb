#include "rewrite/LibraryCache.h"

#include "util/Files.h"
#include "util/Tolerated.h"

namespace zv::rewrite {

QString compiledPathOf(const QString& databasePath) {
    return databasePath + QStringLiteral(".compiled");
}

namespace {

LibraryImage::Source sourceOf(const std::optional<store::DatabaseStamp>& stamp) {
    return stamp ? stamp->values : LibraryImage::Source{};
}

std::shared_ptr<const LibraryImage> compiledFileFor(const QString& path,
                                                    const store::DatabaseStamp& stamp) {
    return LibraryImage::openFile(compiledPathOf(path), stamp.values);
}

}  // namespace

PreparedLibrary prepareLibrary(const store::WordLibrary& store) {
    const QString& path = store.path();
    const auto before = store::stampOf(path);
    if (before)
        if (auto image = compiledFileFor(path, *before))
            return {std::make_shared<const SubstitutionLibrary>(std::move(image)), before, true};

    auto image = LibraryImage::compile(store.readContentTable(), sourceOf(before));
    // Written only when nothing changed the database while its rows were
    // read: the file must show exactly the state its stamp names.
    const auto after = store::stampOf(path);
    if (before && after == before) {
        try {
            image->writeFile(compiledPathOf(path));
        } catch (const FileError&) {
            // A read-only folder, a full disk: the next start compiles again.
        }
    }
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
        return prepareLibrary(
            *store::WordLibrary::open(databasePath, store::WordLibrary::Access::ReadOnly));
    });
}

// The library prepared ahead is taken when it shows the database as it is
// now; a failure there is met again, and reported, by get() itself.
bool LibraryCache::adoptPreparedAhead(const store::WordLibrary& store) {
    bool adopted = false;
    tolerated([&] {
        PreparedLibrary ahead = ahead_.get();
        if (ahead.stamp && ahead.stamp == store::stampOf(store.path())) {
            prepared_ = std::move(ahead);
            revision_ = store.revision();
            adopted = true;
        }
    });
    return adopted;
}

// A library whose image proved damaged is never current: preparing it
// again compiles the rows afresh, since its file is gone or refused.
bool LibraryCache::current(const store::WordLibrary& store) const {
    if (!prepared_.library || prepared_.library->image().isSetAside())
        return false;
    if (prepared_.stamp)
        return prepared_.stamp == store::stampOf(store.path());
    return store.revision() == revision_;
}

std::shared_ptr<const SubstitutionLibrary> LibraryCache::get(const store::WordLibrary& store) {
    const bool adopted = ahead_.valid() && adoptPreparedAhead(store);
    if (!adopted && !current(store)) {
        prepared_ = prepareLibrary(store);
        revision_ = store.revision();
    }
    return prepared_.library;
}

}  // namespace zv::rewrite
