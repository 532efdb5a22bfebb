#include "shell/Form1.h"

#include "settings/StoredSettings.h"
#include "shell/Cursors.h"
#include "shell/Form5.h"
#include "shell/Twips.h"
#include "store/WordEntry.h"
#include "util/ProgramFolder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace zv::shell {

namespace {

// Runs one load step whose failure is skipped: the next step runs regardless.
template <typename Step>
void tolerated(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

// The source editor's home position, in twips.
constexpr double kSourceHomeLeft = 177;

}  // namespace

Form1::Form1(AppContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      context_(std::move(context)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(caption());
    setWindowIcon(QIcon(QStringLiteral(":/zv/icon.png")));
    setFixedSize(pixels(12765), pixels(8595));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

Form1::~Form1() = default;

void Form1::setSplash(Form5* splash) {
    splash_ = splash;
}

QString Form1::caption() {
    return QStringLiteral("ZorvaneSEO伪原创 - 版本号：") + kVersion;
}

void Form1::load() {
    banners_ = web::defaultBanners();
    Cn = store::WordLibrary::open(databasePath(context_.programFolder));
    fillWordList(Cn->readContents());
    // From here on a failing step is skipped.
    tolerated([&] { fillKeywordFields(); });
    tolerated([&] { fillOptionSwitches(); });
    tolerated([&] { ui_.RichTextBox1->move(pixels(kSourceHomeLeft), ui_.RichTextBox1->y()); });
    tolerated([&] { showWordCount(); });
}

void Form1::fillWordList(const std::vector<store::ContentRow>& rows) {
    ui_.List1->setUpdatesEnabled(false);
    for (const auto& row : rows) {
        const store::WordEntry entry = store::wordEntry(row);
        auto* item = new QListWidgetItem(entry.display);
        if (entry.original)
            item->setData(Qt::UserRole, *entry.original);
        ui_.List1->addItem(item);
    }
    ui_.List1->setUpdatesEnabled(true);
}

void Form1::fillKeywordFields() {
    for (const auto& assignment : settings::keywordFieldAssignments(Cn->readKeyRows()))
        if (auto* field = findChild<QLineEdit*>(assignment.field))
            field->setText(assignment.text);
}

void Form1::fillOptionSwitches() {
    for (const auto& assignment : settings::switchAssignments(Cn->readSetingRows()))
        if (auto* box = findChild<QCheckBox*>(assignment.checkBox))
            box->setChecked(assignment.checked);
}

void Form1::showWordCount() {
    ui_.Label10->setText(QString::number(ui_.List1->count()));
    ui_.Label10->adjustSize();
}

void Form1::closeEvent(QCloseEvent* event) {
    queryUnload();
    unload();
    event->accept();
}

void Form1::queryUnload() {
    Cn.reset();
}

void Form1::unload() {
    if (splash_)
        splash_->close();
    for (QTimer* timer : ui_.timers)
        timer->stop();
}

}  // namespace zv::shell
