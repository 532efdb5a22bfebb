#include "shell/MainWindow.h"

#include "rewrite/Batch.h"
#include "rewrite/OutputView.h"
#include "settings/Preferences.h"
#include "settings/StoredSettings.h"
#include "shell/EditorText.h"
#include "shell/SplashWindow.h"
#include "shell/resources/Art.h"
#include "store/WordEntry.h"
#include "util/Files.h"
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
#include <QListView>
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

MainWindow::MainWindow(AppContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      context_(std::move(context)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(caption());
    setWindowIcon(art::programIcon());
    setFixedSize(pixels(12765), pixels(8595));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    connectHandlers();
}

MainWindow::~MainWindow() {
    closing_->store(true);  // also when the program ends without closing the window
}

void MainWindow::setSplash(SplashWindow* splash) {
    splash_ = splash;
}

QString MainWindow::caption() {
    return QStringLiteral("ZorvaneSEO伪原创 - 版本号：") + kVersion;
}

void MainWindow::load() {
    banners_ = web::defaultBanners();
    QString path;
    try {
        path = prepareLibraryPath(context_.programFolder);
    } catch (const FileError& e) {
        throw store::StoreError(store::StoreError::Kind::Failed, e.path(), e.reason());
    }
    offerToCarryOverOldLibrary(path);
    library_ = store::WordLibrary::open(path);
    fillWordList(library_->readContents());  // the rows go once the list has its entries
    // From here on a failing step is skipped.
    tolerated([&] { fillKeywordFields(); });
    tolerated([&] { fillOptionSwitches(); });
    tolerated([&] { ui_.sourceEditor->move(pixels(kSourceHomeLeft), ui_.sourceEditor->y()); });
    tolerated([&] { showWordCount(); });
    // An older file gets the tables of protected words and preferences;
    // where it cannot be written, it is read as it is.
    tolerated([&] { library_->upgrade(); });
    tolerated([&] { setHighlightShown(library_->preference(kHighlightPreference) != u"0"); });
    setRewriteByWords(settings::storedRewriteByWords(*library_));
    // So that the first generation finds the library ready.
    tolerated([&] { libraryCache_.prepareAhead(path); });
}

// Users copy their old program folder over the new one: its library is an
// Access file. Carried over on the user's word, the start goes on with it;
// otherwise the start stops with the message any other file would give.
void MainWindow::offerToCarryOverOldLibrary(const QString& path) {
    if (!store::isJetDatabase(path) ||
        context_.messages->askYesNo(
            kNoticeTitle,
            QStringLiteral("词库文件 %1 是旧版程序的词库（Access 格式），本程序不能直接使用。\n\n"
                           "要把它转换为本程序的词库吗？旧文件会改名保留在同一个文件夹里，"
                           "内容不变。")
                .arg(path)) != Answer::Yes)
        return;
    try {
        const QString kept = store::WordLibrary::replaceLegacyFile(path);
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("转换完成。旧词库已保留为 %1。").arg(kept),
                                  MessageIcon::Information);
    } catch (const store::LegacyError& e) {
        throw store::StoreError(store::StoreError::Kind::Failed, path, e.detail());
    }
}

void MainWindow::fillWordList(const std::vector<store::ContentRow>& rows) {
    std::vector<store::WordEntry> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows)
        entries.push_back(store::wordEntry(row));
    wordEntries_.setEntries(std::move(entries));
}

void MainWindow::fillKeywordFields() {
    for (const auto& assignment : settings::keywordFieldAssignments(library_->readKeyRows()))
        if (auto* field = findChild<QLineEdit*>(assignment.field))
            field->setText(assignment.text);
}

void MainWindow::fillOptionSwitches() {
    for (const auto& assignment : settings::switchAssignments(library_->readSetingRows()))
        if (auto* box = findChild<QCheckBox*>(assignment.checkBox))
            box->setChecked(assignment.checked);
}

void MainWindow::showWordCount() {
    showCount(wordListContext());
}

void MainWindow::connectHandlers() {
    connect(ui_.generateButton, &QPushButton::clicked, this, &MainWindow::generate);
    connect(ui_.viewButton, &QPushButton::clicked, this, &MainWindow::switchOutputView);
    connect(ui_.copyButton, &QPushButton::clicked, this, &MainWindow::copyOutput);
    connect(ui_.clearButton, &QPushButton::clicked, this, &MainWindow::clearEditors);
    connectSettingsHandlers();
    connectWordListHandlers();
    buildArticleActions();
    buildReportActions();
    connectBannerHandlers();
}

settings::PanelValues MainWindow::panelValues() const {
    settings::PanelValues values;
    for (std::size_t row = 0; row < values.keywords.size(); ++row) {
        values.keywords[row] = ui_.keywordFields[row]->text();
        values.links[row] = ui_.linkFields[row]->text();
    }
    values.frequency = ui_.frequencyField->text();
    values.switches = {ui_.stripHtmlCheck->isChecked(), ui_.insertKeywordsCheck->isChecked(),
                       ui_.perClauseCheck->isChecked()};
    return values;
}

rewrite::GenerateRequest MainWindow::generateRequest() const {
    rewrite::GenerateRequest request = rewrite::requestFor(panelValues(), inHtmlView());
    request.source = editorText(ui_.sourceEditor);
    request.segmenter = chosenSegmenter();
    return request;
}

store::WordLibrary& MainWindow::openConnection() const {
    if (!library_)
        throw store::StoreError(store::StoreError::Kind::Failed,
                                libraryPath(context_.programFolder),
                                QStringLiteral("数据库没有打开。"));
    return *library_;
}

void MainWindow::setGenerateBusy(bool busy) {
    ui_.generateButton->setEnabled(!busy);
    ui_.generateButton->setText(busy ? QStringLiteral("正在生成·") : QStringLiteral("生成伪原创"));
    if (busy)
        ui_.generateButton->repaint();  // show the busy caption before the work starts
}

void MainWindow::generate() {
    setGenerateBusy(true);
    runGenerate();
    setGenerateBusy(false);
}

// A compiled library found damaged is set aside by then, and the cache
// prepares the library again from the database for the second try. The
// substitution fails before any draw, so both tries draw alike.
rewrite::GenerateResult MainWindow::generateWith(
    std::shared_ptr<const rewrite::SubstitutionLibrary>& library) {
    for (int attempt = 0;; ++attempt) {
        library = libraryCache_.get(openConnection());
        rewrite::GenerateRequest request = generateRequest();
        request.protectedWords = library_->protectedWords();
        try {
            return rewrite::generateTraced(std::move(request), *library, *context_.random);
        } catch (const rewrite::DamagedImageError&) {
            if (attempt > 0)
                throw;
        }
    }
}

void MainWindow::runGenerate() {
    using Outcome = rewrite::GenerateResult::Outcome;
    rewrite::GenerateResult result;
    std::shared_ptr<const rewrite::SubstitutionLibrary> library;
    try {
        result = generateWith(library);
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
    } catch (const rewrite::DamagedImageError& e) {
        context_.messages->inform(
            kNoticeTitle, QStringLiteral("没有生成伪原创。\n\n") + rewrite::damagedImageReason(e),
            MessageIcon::Critical);
        return;
    } catch (const rewrite::SegmenterError& e) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("没有生成伪原创。\n\n") + e.message() +
                                      QStringLiteral("\n也可以在右键菜单里关掉“按词替换”再生成。"),
                                  MessageIcon::Critical);
        return;
    } catch (const std::exception&) {
        context_.messages->inform(kNoticeTitle,
                                  QStringLiteral("这篇文章太长或太复杂，没有生成伪原创。\n"
                                                 "请把它分成几段，分别生成。"),
                                  MessageIcon::Warning);
        return;
    }
    generatedWith_ = std::move(library);
    showRewriteReport(result);
    if (result.outcome == Outcome::NoKeyword)
        context_.messages->inform(kNoticeTitle, QStringLiteral("关键词不能为空！"),
                                  MessageIcon::Information);
}

void MainWindow::switchOutputView() {
    const QString output = editorText(ui_.outputEditor);
    if (ui_.viewButton->text() == rewrite::kTextViewCaption) {
        const auto rows = rewrite::keywordRowsOf(panelValues());
        replaceEditorText(
            ui_.outputEditor,
            rewrite::textToHtml(output, ui_.insertKeywordsCheck->isChecked() ? &rows : nullptr));
        ui_.viewButton->setText(rewrite::kHtmlViewCaption);
    } else {
        replaceEditorText(ui_.outputEditor, rewrite::htmlToTextWithoutLinks(output));
        ui_.viewButton->setText(rewrite::kTextViewCaption);
    }
}

void MainWindow::copyOutput() {
    ui_.outputEditor->selectAll();
    ui_.outputEditor->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(editorText(ui_.outputEditor));
}

void MainWindow::clearEditors() {
    replaceEditorText(ui_.outputEditor, u"");
    replaceEditorText(ui_.sourceEditor, u"");
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.noticeBanner || watched == ui_.adBanner)
        return bannerEvent(watched, event);
    if (watched == ui_.tabs->tabBar())
        return tabBarEvent(event);
    if (watched == ui_.wordList->viewport() && event->type() == QEvent::MouseButtonDblClick)
        return listDoubleClickEvent(watched, event);
    if (watched == ui_.findField || (watched == ui_.wordList && !ui_.findField->isHidden()))
        return findFieldEvent(watched, event);
    if (watched == ui_.outputEditor->viewport() && event->type() == QEvent::ToolTip)
        return outputToolTipEvent(event);
    if (watched == ui_.sourceEditor->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
         event->type() == QEvent::Drop))
        return sourceDropEvent(event);
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!mayCloseWithSettingsAsTheyAre()) {
        event->ignore();
        return;
    }
    queryUnload();
    unload();
    event->accept();
}

void MainWindow::queryUnload() {
    library_.reset();
}

void MainWindow::unload() {
    closing_->store(true);  // ends an announcement read in progress
    if (splash_)
        splash_->close();
    for (QTimer* timer : ui_.timers())
        timer->stop();
}

}  // namespace zv::shell
