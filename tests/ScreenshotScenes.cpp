// The program's windows in the states the README shows, photographed from a
// real X server (run under Xvfb by screenshots.sh).
//   zv-screenshot-scenes SUPPLIED.db OUT_DIR
#include "shell/Appearance.h"
#include "shell/BatchDialog.h"
#include "shell/CarryOverDialog.h"
#include "shell/ExportWordsDialog.h"
#include "shell/FileQuestions.h"
#include "shell/ImportWordsDialog.h"
#include "shell/MainWindow.h"
#include "shell/ProtectedWordsDialog.h"
#include "shell/QtMessages.h"
#include "shell/Translations.h"
#include "shell/WordListPanel.h"
#include "store/Store.h"

#include <SQLiteCpp/Database.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

using namespace zv;

namespace {

// Lets pending paint events run first, so the grab shows the widget's latest state. It then grabs
// only that window's contents by its native id and prints the saved path on standard output, one
// line per picture.
void save(QWidget* window, const QString& path) {
    QCoreApplication::processEvents();
    window->screen()->grabWindow(window->winId()).save(path);
    std::printf("%s\n", qPrintable(path));
}

// Creates any missing parent folders first, because the scenes write into nested folders such as
// news/ and blog/ that do not exist yet.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// A finished batch: a small site of articles, one of them no text.
void batchScene(shell::MainWindow& window, const QString& work, const QString& out) {
    // The article site is built inside the temporary work folder, so every file it writes goes
    // away with that folder.
    const QString site = work + QStringLiteral("/网站文章");
    // One sentence repeated 40 times gives each article enough text for the rewrite to change.
    const QByteArray article =
        QStringLiteral("面对挫折时，用勇气去战胜挫折，这是失败的终点。\n").repeated(40).toUtf8();
    // Five articles spread over the top level and two subfolders, one of them with an .html name,
    // so the dialog counts a folder tree and not a flat list.
    for (const char* name : {"index.txt", "news/2026-12-01.txt", "news/2026-12-08.txt",
                             "blog/seo.html", "blog/links.txt"})
        writeFile(site + u'/' + QString::fromLatin1(name), article);
    // The length 10 is passed explicitly because the bytes hold zeros, and a QByteArray built from
    // a char pointer alone would stop at the first one. This .txt file is not text, so the
    // finished batch reports one failure.
    writeFile(site + QStringLiteral("/news/photo.txt"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    window.showBatch();
    // The dialog is found among the main window's children once showBatch has shown it.
    auto* dialog = window.findChild<shell::BatchDialog*>();
    dialog->addInputs({site});
    // Taken before start, so this picture shows the chosen folder with its count and not the
    // progress.
    save(dialog, out + QStringLiteral("/batch-chosen.png"));  // the articles counted
    QEventLoop loop;
    // The connection is made before start, so a batch that finishes quickly still ends the loop.
    QObject::connect(dialog, &shell::BatchDialog::batchFinished, &loop, &QEventLoop::quit);
    dialog->start();
    // Runs events until batchFinished quits the loop; the dialog keeps updating while it spins.
    loop.exec();
    save(dialog, out + QStringLiteral("/batch-dialog.png"));
    // Closed so that the later scenes grab the main window without this dialog over it.
    dialog->close();
}

// The output editor's right-click menu on a replacement, with its shortcuts.
void menuScene(shell::MainWindow& window, const QString& out) {
    auto* editor = window.findChild<QPlainTextEdit*>(QStringLiteral("RichTextBox2"));
    // The timer is armed before the menu is requested, because the request may not return while
    // the menu is open. After 500 ms the lambda grabs the open popup and closes it; window is
    // captured by reference, which holds because menuScene's caller outlives the menu.
    QTimer::singleShot(500, [&window, out] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no popup is open when the timer fires, no picture is saved and no path is printed.
        if (!menu)
            return;
        // The window's lower half and the menu below it, from the screen.
        const QRect frame = window.frameGeometry();
        // For example, a frame at (40,40) of 800×600 gives the rectangle from y 340, 800×300 in
        // size. Uniting it with the menu's geometry also takes in a menu that hangs below the
        // window.
        const QRect shown =
            QRect(frame.left(), frame.top() + frame.height() / 2, frame.width(), frame.height() / 2)
                .united(menu->geometry());
        // Window id 0 grabs the whole screen cut to the rectangle, so the menu's separate popup
        // window is in the picture too.
        window.screen()
            ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
            .save(out + QStringLiteral("/output-menu.png"));
        std::printf("%s\n", qPrintable(out + QStringLiteral("/output-menu.png")));
        // Closing the menu lets the context-menu request return, so main goes on to the next
        // scene.
        menu->close();
    });
    // Over a replacement, so that its own commands show too.
    QTextCursor cursor(editor->document());
    // The +1 puts the cursor inside the word rather than on its left edge. If the word is missing,
    // indexOf gives -1 and the position becomes 0. The word is looked for in RichTextBox2, so this
    // scene must follow highlightScene, which fills it.
    cursor.setPosition(editor->toPlainText().indexOf(QStringLiteral("出发点")) + 1);
    // Emitting the signal directly opens the editor's context menu at the word's point without a
    // real mouse event.
    emit editor->customContextMenuRequested(editor->cursorRect(cursor).center());
}

// A rewrite with a keyword: replacements and the keyword in colour, the
// line of figures right of "伪原创：", and the tooltip of one replacement.
void highlightScene(shell::MainWindow& window, const QString& out) {
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("伪原创工具"));
    window.findChild<QLineEdit*>(QStringLiteral("Text12"))->setText(QStringLiteral("2"));
    window.findChild<QCheckBox*>(QStringLiteral("Check2"))->setChecked(true);
    window.findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
    // Lets the rewrite's results be laid out before cursorRect reads positions from the output
    // editor.
    QCoreApplication::processEvents();
    auto* editor = window.findChild<QPlainTextEdit*>(QStringLiteral("RichTextBox2"));
    QTextCursor cursor(editor->document());
    cursor.setPosition(editor->toPlainText().indexOf(QStringLiteral("打败")) + 1);
    const QPoint at = editor->cursorRect(cursor).center();
    // A ToolTip help event sent to the viewport is what a resting mouse would deliver. It carries
    // both the local point and the same point in screen coordinates.
    QHelpEvent hover(QEvent::ToolTip, at, editor->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(editor->viewport(), &hover);
    QEventLoop settle;
    // 400 ms of events lets the tooltip window appear and draw before the grab.
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
    QRect shown = window.frameGeometry();
    // A tooltip is a top-level widget of class QTipLabel, so the grabbed rectangle is widened to
    // take in any visible one.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits("QTipLabel"))
            shown = shown.united(top->geometry());
    const QString path = out + QStringLiteral("/highlighted-output.png");
    window.screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()).save(path);
    std::printf("%s\n", qPrintable(path));
}

// 按词替换: an article whose plain rewrite cuts words, rewritten by words,
// the menu item checked and the figures saying what was left alone.
// A window of its own, on a copy of the library with pairs that cut words.
void byWordsScene(const QString& supplied, const QString& work, shell::AppContext context,
                  const QString& out) {
    // context was taken by value, so this second program folder leaves main's context unchanged.
    context.programFolder = work + QStringLiteral("/by-words");
    QDir(context.programFolder).mkpath(QStringLiteral("data"));
    const QString database = context.programFolder + QStringLiteral("/data/LikeWords.db");
    // The copy is given owner read and write below, so the read-write open can succeed whatever
    // the supplied file's permissions are.
    QFile::copy(supplied, database);
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    {
        // Opened inside its own block, so this connection is closed before the window below loads
        // the same file.
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
        // Each left-hand word also appears inside a longer word of the article below, so a plain
        // rewrite would cut those words.
        db.exec(
            "INSERT INTO contents (ConText, contentkey) VALUES ('许可', '答应'), ('大', '年夜'), "
            "('有年', '丰年'), ('自由', '自在'), ('软', '硬'), ('本地', '当地'), "
            "('遵循', '遵守'), ('使用', '运用'), ('发布', '公布'), ('用户', '用户们')");
    }
    // A second main window, separate from main's, built on the by-words copy of the library.
    shell::MainWindow window(context);
    window.load();
    window.show();
    // Placed where main places its window, so both pictures frame the window at the same point.
    window.move(40, 40);
    auto* source = window.findChild<QPlainTextEdit*>(QStringLiteral("RichTextBox1"));
    source->setPlainText(
        QStringLiteral("本软件遵循 Debian 自由软件指引发布，有大量未本地化许可证。\n"
                       "用户可以自由使用、修改和发布本软件，许可证允许用户这样做。"));
    window.findChild<QCheckBox*>(QStringLiteral("Check2"))->setChecked(false);
    // Triggering a checked action would uncheck it, so the action is triggered only when it is
    // unchecked; this run always leaves by-words on.
    for (QAction* action : window.actions())
        if (action->text() == QStringLiteral("按词替换") && !action->isChecked())
            action->trigger();
    // Command2 runs the rewrite here, as in highlightScene.
    window.findChild<QAbstractButton*>(QStringLiteral("Command2"))->click();
    save(&window, out + QStringLiteral("/rewrite-by-words.png"));
}

// Qt's own file dialog in its detail view: sizes, dates and folders in
// Chinese whatever the system's locale.
void fileDialogScene(QWidget* window, const QString& work, const QString& out) {
    const auto dialog = shell::fileDialogFor(
        window, {shell::FileQuestion::Kind::Open, QStringLiteral("选择词库文本文件"),
                 QStringLiteral("文本文件 (*.txt *.csv *.tsv);;所有文件 (*)"), work});
    // Forces Qt's own widget dialog, since a native one has no QFileSystemModel or QTreeView for
    // findChild to reach.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    QEventLoop loaded;
    // QFileSystemModel reads folders in the background. The loop ends at directoryLoaded, or after
    // 5 seconds from the timer if that signal never comes.
    QObject::connect(dialog->findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded,
                     &loaded, &QEventLoop::quit);
    QTimer::singleShot(5000, &loaded, &QEventLoop::quit);
    dialog->resize(820, 420);
    dialog->show();
    loaded.exec();
    // Sizes the four detail columns to their loaded contents; if no tree view is found, the
    // columns stay as they are.
    if (auto* details = dialog->findChild<QTreeView*>())
        for (int column = 0; column < 4; ++column)
            details->resizeColumnToContents(column);
    QEventLoop settle;  // the rows drawn again in their new columns
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    save(dialog.get(), out + QStringLiteral("/file-dialog.png"));
}

// The dialogs of the word list's menu, each as it first shows; the import
// with the plan of a file that has duplicates and bad lines.
void wordListDialogScenes(shell::MainWindow& window, const QString& database, const QString& work,
                          const QString& out) {
    shell::QtMessages messages;
    // Opens the same database file the window uses, so the dialogs below show what this store
    // adds.
    const auto store = store::Store::open(database);
    // Gives the protected-words dialog two entries to list when it first shows.
    store->addProtectedWords({QStringLiteral("ZorvaneSEO"), QStringLiteral("伪原创工具")});
    const QString words = work + QStringLiteral("/我的词库.txt");
    // Three good pairs, one line with no separator and one with an empty left side, so the import
    // plan has both kinds of bad line to report.
    writeFile(words,
              QStringLiteral("自由→自在\n软件→程序\n面对→面临\n坏行没有分隔\n网站→站点\n→空词\n")
                  .toUtf8());
    {
        // Each dialog lives in its own block and is destroyed before the next is built, so they
        // never cover one another.
        shell::ImportWordsDialog dialog(*store, messages, {}, &window);
        dialog.show();
        auto* file = dialog.findChild<QLineEdit*>();
        file->setText(words);
        // setText does not emit editingFinished, so the signal is emitted directly to make the
        // dialog read the file and show its plan.
        emit file->editingFinished();
        save(&dialog, out + QStringLiteral("/import-dialog.png"));
    }
    {
        shell::ExportWordsDialog dialog(*store, messages, {}, &window);
        dialog.show();
        save(&dialog, out + QStringLiteral("/export-dialog.png"));
    }
    {
        shell::CarryOverDialog dialog(*store, messages, {}, &window);
        dialog.show();
        dialog.findChild<QLineEdit*>()->setText(
            QStringLiteral(ZV_SOURCE_DIR "/tests/data/legacy/edge-encoded.mdb"));
        save(&dialog, out + QStringLiteral("/carry-over-dialog.png"));
    }
    {
        // A context with no program folder and no random source; the protected-words dialog gets
        // the shared message sink.
        shell::AppContext context{QString(), &messages, nullptr};
        shell::ProtectedWordsDialog dialog(*store, context, {}, &window);
        dialog.show();
        save(&dialog, out + QStringLiteral("/protected-words-dialog.png"));
    }
    fileDialogScene(&window, work, out);
    window.wordListPanel().showFind();
    auto* find = window.findChild<QLineEdit*>(QStringLiteral("findField"));
    // The find field is looked up by object name, and both uses are skipped if it is not found.
    if (find)
        find->setText(QStringLiteral("失"));
    save(&window, out + QStringLiteral("/find-field.png"));
    if (find)
        QTest::keyClick(find, Qt::Key_Escape);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The arguments are checked after QApplication is built, because its constructor removes Qt's
    // own options from argc and argv.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SUPPLIED.db OUT_DIR\n", argv[0]);
        return 2;
    }
    shell::applyAppearance(app);
    shell::installChineseTranslations(app, QString());
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    // The work folder and everything the scenes write into it are removed when main returns.
    QTemporaryDir work;
    QDir(work.path()).mkpath(QStringLiteral("program/data"));
    const QString database = work.filePath(QStringLiteral("program/data/LikeWords.db"));
    QFile::copy(QString::fromLocal8Bit(argv[1]), database);
    // The copy is given owner read and write so the window can change the library whatever the
    // supplied file's permissions are.
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);

    shell::QtMessages messages;
    // A fixed seed makes the rewrites, and so the pictures, the same on every run.
    rewrite::SeededRandom random(7);
    shell::AppContext context{work.filePath(QStringLiteral("program")), &messages, &random};
    context.segmentFolder = QStringLiteral(ZV_BUILD_DIR);
    shell::MainWindow window(context);
    window.load();
    window.show();
    window.move(40, 40);
    QCoreApplication::processEvents();
    // The order matters: menuScene looks for a word in the output that highlightScene has just
    // rewritten.
    batchScene(window, work.path(), out);
    wordListDialogScenes(window, database, work.path(), out);
    highlightScene(window, out);
    menuScene(window, out);
    // argv[1] is copied again so the by-words window starts from the supplied library, without the
    // protected words wordListDialogScenes added.
    byWordsScene(QString::fromLocal8Bit(argv[1]), work.path(), context, out);
    return 0;
}
