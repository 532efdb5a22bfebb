#pragma once

#include "rewrite/Generate.h"
#include "rewrite/LibraryCache.h"
#include "settings/Slide.h"
#include "shell/AppContext.h"
#include "store/WordLibrary.h"
#include "store/ui/WordListEntries.h"
#include "web/Banners.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace zv::shell {

class Form5;

// Every control of the main window, by its name. Each widget also carries the
// name as its object name.
struct Form1Controls {
    QTabWidget* TabStrip1;
    QPlainTextEdit* RichTextBox1;  // source editor
    QCheckBox* Check1;             // 清除HTML代码
    QCheckBox* Check2;             // 随机插入关键词
    QCheckBox* Check3;             // 超强替换
    QPushButton* Command9;         // save
    QGroupBox* Frame1;
    QLineEdit *Text1, *Text2, *Text3, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text11;
    QLabel *Label1, *Label11, *Label16, *Label12, *Label17, *Label13, *Label18, *Label14, *Label19,
        *Label15, *Label20, *Label21;
    QLineEdit* Text12;  // insertion frequency
    QLabel* Label2;
    QPlainTextEdit* RichTextBox2;  // output editor
    QPushButton* Command2;         // generate
    QPushButton* Command3;         // copy
    QPushButton* Command4;         // clear
    QPushButton* Command1;         // view
    QLabel* Label3;
    QListWidget* List1;  // word list
    QLabel* Label5;
    QLabel* Label10;  // word count
    QPushButton *Command6, *Command7, *Command8;
    QLabel* Label7;
    QLabel* Label4;  // notice banner
    QLabel* Label9;
    QLabel* Label6;                 // ad banner
    std::array<QTimer*, 7> timers;  // Timer1 .. Timer7
};

// The main window: the source and output editors, the settings panel, the word
// list and the banner line.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(AppContext context, QWidget* parent = nullptr);
    ~Form1() override;

    static QString caption();

    // The load: banner defaults, the database, the word list, then the keyword
    // fields and option switches (whose failures are skipped), the source
    // editor's home position and the word count. Throws store::StoreError
    // when the database cannot be opened or its word list cannot be read.
    void load();
    // The splash window to close at unload if it is still there.
    void setSplash(Form5* splash);

    const Form1Controls& controls() const { return ui_; }
    const web::Banners& banners() const { return banners_; }
    const store::WordLibrary* connection() const { return Cn.get(); }

    // The command row.
    void Command2_Click();  // generate
    void Command1_Click();  // switch the output view
    void Command3_Click();  // copy the output
    void Command4_Click();  // clear both editors

    // The word list.
    void Command6_Click();  // add
    void Command7_Click();  // modify the selected entry
    void Command8_Click();  // delete the selected entry
    void List1_DblClick();

    // The settings panel and the slide.
    void Command9_Click();  // save
    void Text12_Change();
    void TabStrip1_Click(int selectedTab);  // tabs count from 1
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();
    void Timer6_Timer();
    const settings::Slide& slide() const { return slide_; }

    // The banner line.
    void Timer1_Timer();  // scroll both banners
    void Timer7_Timer();  // first read of the announcement
    void Timer2_Timer();  // second read
    void Label4_Click();
    void Label6_Click();
    // Applies a fetched announcement page; runs on the window's thread.
    void applyAnnouncement(const QString& page);

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillWordList(const std::vector<store::ContentRow>& rows);
    void fillKeywordFields();
    void fillOptionSwitches();
    void showWordCount();
    void connectHandlers();
    // The settings panel's controls as they read now, saved or not.
    settings::PanelValues panelValues() const;
    // The connection, or a StoreError once it is closed.
    store::WordLibrary& openConnection() const;
    rewrite::GenerateRequest generateRequest() const;
    void runGenerate();
    void setGenerateBusy(bool busy);
    void queryUnload();
    void unload();
    void connectSettingsHandlers();
    void connectWordListHandlers();
    void connectBannerHandlers();
    bool bannerEvent(QObject* watched, QEvent* event);
    bool tabBarEvent(QEvent* event);
    bool listDoubleClickEvent(QObject* watched, QEvent* event);
    void readAnnouncement();
    void openLink(const QString& link);
    void showSlide();
    std::vector<QWidget*> settingsPanel() const;
    store::ui::WordListContext wordListContext();
    QListWidgetItem* selectedEntry() const;
    // The selected entry, or nothing after telling the user to choose one.
    QListWidgetItem* requireSelectedEntry();

    AppContext context_;
    Form1Controls ui_{};
    std::unique_ptr<store::WordLibrary> Cn;
    web::Banners banners_;
    rewrite::LibraryCache libraryCache_;
    QPointer<Form5> splash_;
    settings::Slide slide_;
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zv::shell
