#pragma once

#include "shell/AppContext.h"

#include <QIdentityProxyModel>
#include <memory>

class QFileDialog;
class QWidget;

namespace zv::shell {

// Qt's own file dialog (the one shown where the desktop offers none) takes
// its sizes and dates from the system's locale, which is English on many a
// machine, and names folders "Folder" in every language. This shows them
// in the program's locale: sizes "1.4 KB" and "500 字节", dates "2026/12/13
// 15:35", and folders "文件夹".
class ChineseFileDetails : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// The desktop's file dialog for a question, not yet shown: the native one
// where the desktop has one, else Qt's own with ChineseFileDetails.
std::unique_ptr<QFileDialog> fileDialogFor(QWidget* parent, const FileQuestion& question);

// Asks a question with that dialog over the active window: the file or
// folder chosen (for OpenMany, files joined by newlines), empty when the user
// cancelled. Replacing a file is left to the program's own question.
QString askWithFileDialog(const FileQuestion& question);

}  // namespace zv::shell
