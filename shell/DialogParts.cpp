/*
 * Holds helpers the word list's dialogs share: combo boxes whose item data carry the enum value, a
 * hidden read-only list box, file saving and overwrite questions routed through Messages,
 * preferences kept in whichever library the window holds, and a progress window whose callback
 * feeds store jobs. The widget helpers create children owned by the given parent, and callers read
 * a choice back through currentData, where -1 marks 自动判断. A failure to write a file is told to the
 * user, while a failing preference is silently dropped.
 */
#include "shell/DialogParts.h"

#include "store/PairText.h"
#include "util/Files.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>

namespace zv::shell {

QComboBox* pairFormBox(QWidget* parent, bool withAutomatic) {
    auto* box = new QComboBox(parent);
    if (withAutomatic)
        box->addItem(QStringLiteral("自动判断"), -1);
    // Item data is the form's integer value, so a caller casts currentData().toInt() back to
    // store::PairForm.
    for (store::PairForm form : store::kPairForms)
        box->addItem(store::formLabel(form), int(form));
    return box;
}

QComboBox* encodingBox(QWidget* parent, std::span<const TextEncoding> encodings,
                       bool withAutomatic) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("encodingBox"));
    if (withAutomatic)
        box->addItem(QStringLiteral("自动判断"), -1);
    for (TextEncoding encoding : encodings)
        box->addItem(encodingName(encoding), int(encoding));
    return box;
}

QPlainTextEdit* hiddenListBox(QWidget* parent, const char* objectName) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->hide();
    return box;
}

bool saveList(Messages& messages, const QString& path, const QString& list) {
    try {
        // One final newline is appended; writeFileAtomically either writes the file whole or
        // throws FileError, which becomes a critical message and a false result.
        writeFileAtomically(path, QByteArray(list.toUtf8() + '\n'));
        return true;
    } catch (const FileError& e) {
        messages.inform(kNoticeTitle, e.message(), MessageIcon::Critical);
        return false;
    }
}

bool mayWriteOver(Messages& messages, const QString& path) {
    // Short-circuits, so no question is asked when nothing exists at the path.
    return !QFileInfo::exists(path) ||
           messages.askYesNo(kNoticeTitle,
                             QStringLiteral("文件 %1 已经存在，要替换它吗？").arg(path)) ==
               Answer::Yes;
}

QString chooseFileToSave(const FileChooser& chooseFile, Messages& messages,
                         const FileQuestion& question) {
    // Without a chooser no question can be asked, so the result is empty, the same as a cancel.
    if (!chooseFile)
        return {};
    const QString path = chooseFile(question);
    if (path.isEmpty() || !mayWriteOver(messages, path))
        return {};
    return path;
}

Preferences storePreferences(WindowStore& store) {
    // The lambdas capture a pointer to the WindowStore, not to a connection, so each call uses
    // whatever library the window holds at that moment; the WindowStore must outlive the returned
    // Preferences.
    WindowStore* held = &store;
    return {[held](const QString& name) -> std::optional<QString> {
                try {
                    const store::Store* connection = held->get();
                    return connection ? connection->preference(name) : std::nullopt;
                } catch (const store::StoreError&) {
                    return std::nullopt;
                }
            },
            [held](const QString& name, const QString& value) {
                try {
                    if (store::Store* connection = held->get()) {
                        connection->setPreference(name, value);
                        // Runs only after setPreference returned, so a choice that failed to be
                        // kept does not trigger a new compilation.
                        held->prepareAhead();
                    }
                } catch (const store::StoreError&) {
                }
            }};
}

ProgressShown::ProgressShown(QWidget* parent, const QString& title, const QString& label)
    : dialog_(std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, 0, parent)) {
    dialog_->setWindowTitle(title);
    auto* text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);  // it may hold a file name
    dialog_->setLabel(text);
    dialog_->setWindowModality(Qt::WindowModal);
    // The dialog appears only if the job is still running after 400 ms; with auto close and auto
    // reset off, reaching the maximum neither hides nor resets it.
    dialog_->setMinimumDuration(400);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
}

ProgressShown::~ProgressShown() = default;

store::Progress ProgressShown::callback() {
    QProgressDialog* dialog = dialog_.get();
    // The lambda holds the raw dialog pointer, so it must not be called after this ProgressShown
    // is destroyed.
    return [dialog](qint64 done, qint64 total) {
        // The maximum is set before the value so the value always falls within range; both are
        // clamped to INT_MAX because QProgressDialog takes int.
        dialog->setMaximum(int(std::min<qint64>(total, INT_MAX)));
        dialog->setValue(int(std::min<qint64>(done, INT_MAX)));  // lets the window breathe
        // False once 取消 was pressed, which tells the store job to stop.
        return !dialog->wasCanceled();
    };
}

}  // namespace zv::shell
