#pragma once

// One part of the main window alone: built on a bare window of the main
// window's size, over the supplied library in a program folder of the
// test's own, its messages recorded and its random draws seeded.
#include "TestSupport.h"
#include "shell/AppContext.h"
#include "shell/WindowStore.h"
#include "util/ProgramFolder.h"

#include <QWidget>
#include <memory>

namespace zv::test {

template <typename Part>
struct PartFixture {
    ProgramFolderFixture folder;
    RecordingMessages messages;
    rewrite::SeededRandom random{42};
    shell::AppContext context{folder.path(), &messages, &random};
    shell::WindowStore library{folder.path()};
    QWidget window;
    Part* part = nullptr;

    PartFixture() {
        folder.installSuppliedDatabase();
        library.open(libraryPath(folder.path()));
        context.segmentFolder = QStringLiteral(ZV_BUILD_DIR);
        window.resize(851, 573);
    }
    // The part, with what the context holds by now; `more` goes before the
    // library, as the part's constructor takes it.
    template <typename... More>
    Part& build(More&&... more) {
        part = new Part(&window, std::forward<More>(more)..., library, context);
        return *part;
    }
};

}  // namespace zv::test
