/*
 * Builds and runs the file dialogs the program asks its questions with. fileDialogFor opens the
 * dialog on the suggested name inside the given folder, sets its mode from the question's kind,
 * and installs ChineseFileDetails, a proxy that rewrites the size, type and date columns in the
 * program's locale. askWithFileDialog runs the dialog modally over the active window and returns
 * the choice as one string.
 */
#include "shell/FileQuestions.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <iterator>

namespace zv::shell {

namespace {

// The column order of QFileSystemModel, which the identity proxy keeps unchanged.
enum Column { kName, kSize, kType, kModified };

// In the units Chinese file managers show: 500 字节, 1.5 KB, 2.0 MB.
QString sizeText(qint64 bytes) {
    // Below 1024 bytes the exact count is shown; above that, the size is divided by 1024 with one
    // decimal kept, so 1536 gives 1.5 KB and 2097152 gives 2.0 MB.
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double size = double(bytes) / 1024;
    std::size_t unit = 0;
    // The bound unit + 1 < 4 stops at TB, so anything larger is shown as a number of TB above
    // 1024.
    for (; size >= 1024 && unit + 1 < std::size(units); ++unit)
        size /= 1024;
    return QLocale().toString(size, 'f', 1) + u' ' + QLatin1StringView(units[unit]);
}

void askFor(QFileDialog& dialog, FileQuestion::Kind kind) {
    using Kind = FileQuestion::Kind;
    switch (kind) {
        case Kind::Open:
            dialog.setFileMode(QFileDialog::ExistingFile);
            return;
        case Kind::OpenMany:
            dialog.setFileMode(QFileDialog::ExistingFiles);
            return;
        case Kind::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // Replacing a file is asked by the program's own question instead, so the dialog must
            // not ask as well.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            return;
        case Kind::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            return;
    }
}

}  // namespace

QVariant ChineseFileDetails::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only display text is changed; other roles, and any source that is not a QFileSystemModel,
    // pass straight through.
    if (role != Qt::DisplayRole || !files)
        return QIdentityProxyModel::data(index, role);
    // The file system model is queried with the source index, since the incoming index belongs to
    // the proxy.
    const QModelIndex file = mapToSource(index);
    switch (index.column()) {
        case kSize:
            return files->isDir(file) ? QString() : sizeText(files->size(file));
        case kType:
            if (files->isDir(file))
                return QStringLiteral("文件夹");
            // Files keep the model's own type text.
            break;
        case kModified:
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        default:
            break;
    }
    return QIdentityProxyModel::data(index, role);
}

std::unique_ptr<QFileDialog> fileDialogFor(QWidget* parent, const FileQuestion& question) {
    // A name alone starts in the folder asked for; a path starts where it lies.
    const QString start = question.folder.isEmpty()
                              ? question.suggested
                              : QDir(question.folder).filePath(question.suggested);
    auto dialog = std::make_unique<QFileDialog>(parent, question.title, start, question.filter);
    askFor(*dialog, question.kind);
    // A native dialog ignores it; it speaks the desktop's language anyway.
    dialog->setProxyModel(new ChineseFileDetails(dialog.get()));
    return dialog;
}

QString askWithFileDialog(const FileQuestion& question) {
    // The unique_ptr frees the dialog when this function returns, whatever the answer.
    const auto dialog = fileDialogFor(QApplication::activeWindow(), question);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog->selectedFiles();
    if (question.kind == FileQuestion::Kind::OpenMany)
        return chosen.join(u'\n');
    // value(0) gives an empty string when nothing was selected.
    return chosen.value(0);
}

}  // namespace zv::shell
