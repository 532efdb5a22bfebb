#pragma once

#include "shell/AppContext.h"
#include "shell/WindowStore.h"
#include "store/Store.h"
#include "store/WordImport.h"
#include "util/Messages.h"
#include "util/TextCodec.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QComboBox;
class QPlainTextEdit;
class QProgressDialog;
class QWidget;

// Pieces the program's own dialogs share.
namespace zv::shell {

// A combo box of the word list forms, optionally led by "自动判断".
QComboBox* pairFormBox(QWidget* parent, bool withAutomatic);

// A combo box of encodings, optionally led by "自动判断" (data -1); each
// item's data is the encoding.
QComboBox* encodingBox(QWidget* parent, std::span<const TextEncoding> encodings,
                       bool withAutomatic);

// A read-only box for a list of lines (bad lines, failures, problems),
// hidden until there is something to list.
QPlainTextEdit* hiddenListBox(QWidget* parent, const char* objectName);

// Writes such a list to a file, whole or not at all; a failure is told.
// Returns whether it was written.
bool saveList(Messages& messages, const QString& path, const QString& list);

// The articles a file dialog offers.
inline const QString kArticleFilter =
    QStringLiteral("文章 (*.txt *.htm *.html *.md);;所有文件 (*)");

// The one question before a file is written over: true when there is no
// file at `path`, or the user said 是 to replacing it.
bool mayWriteOver(Messages& messages, const QString& path);

// Asks where to save through the window's file question; a file already
// there is replaced only after 是. Empty when the user cancelled or said no.
QString chooseFileToSave(const FileChooser& chooseFile, Messages& messages,
                         const FileQuestion& question);

// The program's own choices kept in the library's `preferences`, for a
// dialog that remembers one between uses. A choice that cannot be read is
// taken as never made, one that cannot be kept is forgotten: neither is
// worth a message.
struct Preferences {
    std::function<std::optional<QString>(const QString& name)> read;
    std::function<void(const QString& name, const QString& value)> write;
};
// Those of the library the window holds now (none while it holds none). A
// choice kept changes the library's state, so the library is compiled
// again ahead of the next rewrite.
Preferences storePreferences(WindowStore& store);

// A long job's progress, shown with a cancel button once it takes longer
// than a moment, in a window whose title says what is in progress. The
// callback hands it to the store's jobs; it returns false once the user
// cancelled.
class ProgressShown {
public:
    ProgressShown(QWidget* parent, const QString& title, const QString& label);
    ~ProgressShown();
    store::Progress callback();

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace zv::shell
