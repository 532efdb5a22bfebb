#pragma once

#include "shell/AppContext.h"
#include "store/WordImport.h"
#include "util/Messages.h"
#include "util/TextCodec.h"

#include <QString>
#include <functional>
#include <memory>
#include <span>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QWidget;

// Pieces the program's own dialogs share.
namespace zv::shell {

// A file field with a 浏览… button beside it. The button asks with the
// desktop's file dialog, to open a file or (`forSaving`) to save one.
struct FileRow {
    QHBoxLayout* layout;
    QLineEdit* field;
};
FileRow fileRow(QWidget* dialog, const QString& title, const QString& filter, bool forSaving);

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
void saveList(Messages& messages, const QString& path, const QString& list);

// The articles a file dialog offers.
inline const QString kArticleFilter =
    QStringLiteral("文章 (*.txt *.htm *.html *.md);;所有文件 (*)");

// Asks where to save through the window's file question; a file already
// there is replaced only after 是. Empty when the user cancelled or said no.
QString chooseFileToSave(const std::function<QString(const FileQuestion&)>& chooseFile,
                         Messages& messages, const FileQuestion& question);

// A long job's progress, shown with a cancel button once it takes longer
// than a moment. The callback hands it to the store's jobs; it returns false
// once the user cancelled.
class ProgressShown {
public:
    ProgressShown(QWidget* parent, const QString& label);
    ~ProgressShown();
    store::Progress callback();

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace zv::shell
