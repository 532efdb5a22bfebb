/*
 * Runs the program's main window: it builds the fixed-size controls, loads the word library with
 * its keyword and switch settings into them, and handles the four main buttons. 生成伪原创 gathers the
 * source editor and panel values into a GenerateRequest, rewrites it with the cached compiled
 * library and the context's random source, and puts the result in the output editor; the view
 * button switches that output between text and HTML. Closing releases the library, sets the shared
 * closing flag, closes the splash and stops the timers.
 */
#include "shell/Form1.h"

#include "rewrite/OutputView.h"
#include "settings/StoredSettings.h"
#include "shell/EditorText.h"
#include "shell/Form5.h"
#include "shell/resources/Art.h"
#include "store/WordEntry.h"
#include "util/ProgramFolder.h"
#include "util/Tolerated.h"
#include "util/Twips.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace zv::shell {

namespace {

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
    setWindowIcon(art::programIcon());
    setFixedSize(pixels(12765), pixels(8595));
    // The window deletes itself once closed, so its destructor runs at close.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    connectHandlers();
}

Form1::~Form1() {
    closing_->store(true);  // also when the program ends without closing the window
}

void Form1::setSplash(Form5* splash) {
    splash_ = splash;
}

QString Form1::caption() {
    return QStringLiteral("ZorvaneSEO伪原创 - 版本号：") + kVersion;
}

void Form1::load() {
    banners_ = web::defaultBanners();
    // A failure to open the library or read its contents leaves load by exception, before any
    // keyword field or switch is filled.
    Cn = store::WordLibrary::open(databasePath(context_.programFolder));
    fillWordList(Cn->readContents());
    // From here on a failing step is skipped.
    tolerated([&] { fillKeywordFields(); });
    tolerated([&] { fillOptionSwitches(); });
    // Moves the source editor to its home left edge and keeps its vertical position.
    tolerated([&] { ui_.RichTextBox1->move(pixels(kSourceHomeLeft), ui_.RichTextBox1->y()); });
    tolerated([&] { showWordCount(); });
}

void Form1::fillWordList(const std::vector<store::ContentRow>& rows) {
    // Repainting is paused while the rows are added one by one, then resumed.
    ui_.List1->setUpdatesEnabled(false);
    for (const auto& row : rows)
        ui_.List1->addItem(store::ui::makeEntry(store::wordEntry(row)));
    ui_.List1->setUpdatesEnabled(true);
}

void Form1::fillKeywordFields() {
    // An assignment whose field is not found in the window is passed over.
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
    // The count shown is that of the list widget, so it reflects the rows actually added there.
    ui_.Label10->setText(QString::number(ui_.List1->count()));
    ui_.Label10->adjustSize();
}

void Form1::connectHandlers() {
    connect(ui_.Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(ui_.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(ui_.Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(ui_.Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connectSettingsHandlers();
    connectWordListHandlers();
    connectBannerHandlers();
}

settings::PanelValues Form1::panelValues() const {
    settings::PanelValues values;
    // The keyword and link arrays and kKeywordRows are walked with the same index; each row names
    // a keyword field and a link field, looked up by object name.
    for (std::size_t i = 0; i < values.keywords.size(); ++i) {
        const auto& fields = settings::kKeywordRows[i];
        values.keywords[i] = findChild<QLineEdit*>(QString::fromUtf16(fields.keyword))->text();
        values.links[i] = findChild<QLineEdit*>(QString::fromUtf16(fields.link))->text();
    }
    values.frequency = ui_.Text12->text();
    for (std::size_t i = 0; i < values.switches.size(); ++i)
        values.switches[i] =
            findChild<QCheckBox*>(QString::fromUtf16(settings::kSwitches[i]))->isChecked();
    return values;
}

rewrite::GenerateRequest Form1::generateRequest() const {
    const settings::PanelValues panel = panelValues();
    rewrite::GenerateRequest request;
    request.source = editorText(ui_.RichTextBox1);
    // The first three switches, in kSwitches order, drive tag stripping, keyword insertion and
    // per-clause handling.
    request.stripTags = panel.switches[0];
    request.insertKeywords = panel.switches[1];
    request.perClause = panel.switches[2];
    // The output counts as HTML when the view button shows the HTML caption, which Command1_Click
    // sets after converting to HTML.
    request.htmlView = ui_.Command1->text() == rewrite::kHtmlViewCaption;
    request.keywords = rewrite::keywordRowsOf(panel);
    request.frequency = panel.frequency;
    return request;
}

store::WordLibrary& Form1::openConnection() const {
    // Throws when the library was never opened or was released by queryUnload, so callers report
    // this like any other read failure.
    if (!Cn)
        throw store::StoreError(store::StoreError::Kind::Failed,
                                databasePath(context_.programFolder),
                                QStringLiteral("数据库没有打开。"));
    return *Cn;
}

void Form1::setGenerateBusy(bool busy) {
    ui_.Command2->setEnabled(!busy);
    // While busy, the button is disabled and shows 正在生成·.
    ui_.Command2->setText(busy ? QStringLiteral("正在生成·") : QStringLiteral("生成伪原创"));
    if (busy)
        ui_.Command2->repaint();  // show the busy caption before the work starts
}

void Form1::Command2_Click() {
    // The run is synchronous; the caption comes back when runGenerate returns, including after an
    // error message.
    setGenerateBusy(true);
    runGenerate();
    setGenerateBusy(false);
}

void Form1::runGenerate() {
    using Outcome = rewrite::GenerateResult::Outcome;
    rewrite::GenerateResult result;
    try {
        // A StoreError raised while fetching the compiled library or during generation gets the
        // unreadable-library message.
        const auto library = libraryCache_.get(openConnection());
        result = rewrite::generate(generateRequest(), *library, *context_.random);
    } catch (const store::StoreError& e) {
        context_.messages->inform(
            kNoticeTitle, QStringLiteral("无法读取词库，没有生成伪原创。\n\n") + e.message(),
            MessageIcon::Critical);
        return;
    } catch (const rewrite::MissingReplacementError& e) {
        context_.messages->inform(
            kNoticeTitle,
            QStringLiteral("词库中的原词“%1”没有替换词，没有生成伪原创。\n"
                           "请用“修 改”给这个词条一个替换词，或者删除它，然后再生成。")
                .arg(e.word()),
            MessageIcon::Warning);
        return;
    } catch (const std::exception&) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("这篇文章太长或太复杂，没有生成伪原创。\n"
                                                 "请把它分成几段，分别生成。"),
                                  MessageIcon::Warning);
        return;
    }
    // The output is written even when no keyword was given, and the notice follows it.
    setEditorText(ui_.RichTextBox2, result.output);
    if (result.outcome == Outcome::NoKeyword)
        context_.messages->inform(kNoticeTitle, QStringLiteral("关键词不能为空！"),
                                  MessageIcon::Information);
}

void Form1::Command1_Click() {
    const QString output = editorText(ui_.RichTextBox2);
    // From text view, the output becomes HTML, with keyword links only when Check2 is checked;
    // from HTML view, it goes back to text without links.
    if (ui_.Command1->text() == rewrite::kTextViewCaption) {
        const auto rows = rewrite::keywordRowsOf(panelValues());
        setEditorText(ui_.RichTextBox2,
                      rewrite::textToHtml(output, ui_.Check2->isChecked() ? &rows : nullptr));
        ui_.Command1->setText(rewrite::kHtmlViewCaption);
    } else {
        setEditorText(ui_.RichTextBox2, rewrite::htmlToTextWithoutLinks(output));
        ui_.Command1->setText(rewrite::kTextViewCaption);
    }
}

void Form1::Command3_Click() {
    // The selection shows what was copied, and the clipboard receives the whole output as CR LF
    // text.
    ui_.RichTextBox2->selectAll();
    ui_.RichTextBox2->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(editorText(ui_.RichTextBox2));
}

void Form1::Command4_Click() {
    // The output is cleared first, then the source; both are set anew, so neither clearing can be
    // undone.
    setEditorText(ui_.RichTextBox2, u"");
    setEditorText(ui_.RichTextBox1, u"");
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // The two banners, the tab bar and double-clicks in the list's viewport each go to their own
    // handler; every other event gets the default filtering.
    if (watched == ui_.Label4 || watched == ui_.Label6)
        return bannerEvent(watched, event);
    if (watched == ui_.TabStrip1->tabBar())
        return tabBarEvent(event);
    if (watched == ui_.List1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        return listDoubleClickEvent(watched, event);
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Releasing the library comes before the rest of the shutdown.
    queryUnload();
    unload();
    event->accept();
}

void Form1::queryUnload() {
    // From here on, openConnection throws instead of handing out a released library.
    Cn.reset();
}

void Form1::unload() {
    closing_->store(true);  // ends an announcement read in progress
    if (splash_)
        splash_->close();
    // Timers are stopped so none fires into a window that is about to be deleted.
    for (QTimer* timer : ui_.timers)
        timer->stop();
}

}  // namespace zv::shell
