/*
 * Reads an old library file as soon as its path names a file, shows how many entries it holds or
 * why it cannot be read, and enables 转换 only after a successful read. carryOver hands those
 * contents to store::Store::carryOver in Add or Replace mode, reports the counts through
 * carriedOverSummary and closes the dialog; a StoreError leaves it open.
 */
#include "shell/CarryOverDialog.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv::shell {

namespace {

const QString kIntro =
    QStringLiteral("旧版 Windows 程序的词库（data\\LikeWords.db）只会被读取，不会被改动。");

FileTaskSetup carryOverSetup() {
    return {
        .objectName = "carryOverDialog",
        .windowTitle = QStringLiteral("转换旧版词库"),
        .fileLabel = QStringLiteral("旧词库文件："),
        .question = {FileQuestion::Kind::Open,
                     QStringLiteral("选择旧版程序的 LikeWords.db"),
                     QStringLiteral("旧版词库 (*.db *.mdb);;所有文件 (*)"),
                     {}},
        .actionText = QStringLiteral("转换"),
        .actionName = "carryOverButton",
    };
}

}  // namespace

QString carriedOverSummary(const store::Store::CarriedOver& counts, store::Store::CarryOver mode) {
    // In Add mode the old library's size is added plus skipped, so 7 added and 3 skipped reads as
    // 7 of 10; in Replace mode added alone is the new library's size.
    const QString pairs =
        mode == store::Store::CarryOver::Replace
            ? QStringLiteral("词库现在是旧词库的 %1 个词条（原有的词条已被替换）。")
                  .arg(counts.added)
            : QStringLiteral("旧词库的 %1 个词条中，添加了 %2 个，跳过了 %3 个已有的原词。")
                  .arg(counts.added + counts.skipped)
                  .arg(counts.added)
                  .arg(counts.skipped);
    return QStringLiteral("转换完成：") + pairs +
           QStringLiteral("关键词和三个选项也已改为旧词库中的设置。");
}

CarryOverDialog::CarryOverDialog(store::Store& store, Messages& messages, FileChooser chooseFile,
                                 QWidget* parent)
    : FileTaskDialog(carryOverSetup(), messages, std::move(chooseFile), parent), store_(store) {
    auto* add = new QRadioButton(QStringLiteral("添加到现有词库（已有的原词跳过）"), this);
    add->setChecked(true);
    replace_ = new QRadioButton(QStringLiteral("替换现有词库的全部词条"), this);
    replace_->setObjectName(QStringLiteral("replace"));
    auto* modes = new QVBoxLayout;
    modes->addWidget(add);
    modes->addWidget(replace_);
    form()->addRow(QStringLiteral("词条："), modes);
    summary()->setText(kIntro);
    // Stays off until readOldFile has read a library.
    actionButton()->setEnabled(false);
    // textChanged fires both for typing and for a path the chooser sets.
    connect(fileField(), &QLineEdit::textChanged, this, &CarryOverDialog::pathChanged);
    connect(this, &FileTaskDialog::pathChosen, this, [this] {
        // A chosen path that textChanged has already read is not read again, while a chosen path
        // that is not a file gets read here so its error is shown.
        if (path() != readPath_)
            readOldFile();
    });
    connect(actionButton(), &QPushButton::clicked, this, &CarryOverDialog::carryOver);
}

// A path being typed is read once it names a file; until then the dialog
// waits, without a complaint about each letter.
void CarryOverDialog::pathChanged() {
    if (QFileInfo(path()).isFile()) {
        readOldFile();
        return;
    }
    legacy_.reset();
    readPath_.clear();
    summary()->setText(kIntro);
    actionButton()->setEnabled(false);
}

void CarryOverDialog::readOldFile() {
    // Cleared first so that a failed read leaves nothing for 转换, rather than the previous file.
    legacy_.reset();
    // Recorded even when the read fails, so choosing the same failing path again does not repeat
    // the read.
    readPath_ = path();
    try {
        legacy_ = store::readLegacyLibrary(readPath_);
        summary()->setText(QStringLiteral("旧词库有 %1 个词条。转换后，关键词和三个选项也会改为"
                                          "旧词库中的设置。旧词库文件不会被改动。")
                               .arg(legacy_->contents.size()));
    } catch (const store::LegacyError& e) {
        summary()->setText(e.message());
    }
    actionButton()->setEnabled(legacy_.has_value());
}

void CarryOverDialog::carryOver() {
    if (!legacy_)
        return;
    const auto mode =
        replace_->isChecked() ? store::Store::CarryOver::Replace : store::Store::CarryOver::Add;
    try {
        const auto counts = store_.carryOver(*legacy_, mode);
        messages().inform(kNoticeTitle, carriedOverSummary(counts, mode), MessageIcon::Information);
        // Closes only after the store took the change; on failure the dialog stays open with the
        // same file still read.
        accept();
    } catch (const store::StoreError& e) {
        messages().inform(kNoticeTitle,
                          QStringLiteral("转换失败，词库没有改变。\n\n") + e.message(),
                          MessageIcon::Critical);
    }
}

}  // namespace zv::shell
