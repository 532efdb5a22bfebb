// Articles as files in the window: opened, dropped, saved, and rewritten a
// folder at a time by the batch dialog.
#include "MainWindowFixture.h"
#include "shell/BatchDialog.h"
#include "shell/SourcePane.h"
#include "shell/WordListPanel.h"
#include "util/Threads.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;

namespace {

using test::gbk;
using test::readFile;
using test::utf16WithBom;
using test::writeFile;

// A main window whose file dialogs answer from a queue.
struct FileFixture : test::MainWindowFixture {
    // File paths the next dialogs answer with, taken in order. An empty queue answers with an
    // empty string, the answer of a dialog that was cancelled.
    QStringList answers;
    // Every question asked, in order, so tests can check what each dialog suggested.
    std::vector<FileQuestion> questions;

    FileFixture() {
        // openWindow is handed a hook that edits the AppContext before the window is built; here
        // it routes every file dialog through the queue.
        openWindow([this](AppContext& context) {
            context.chooseFile = [this](const FileQuestion& question) {
                questions.push_back(question);
                return answers.isEmpty() ? QString() : answers.takeFirst();
            };
        });
    }
    QString path(const QString& name) const { return folder.path() + u'/' + name; }

    // A batch of the folder "in" into "out", run from the batch dialog to its
    // end; the dialog, or nothing when the batch did not end in time.
    BatchDialog* batchOfTheInFolder() {
        // The dialog is found among the window's children once showBatch has shown it.
        window->showBatch();
        auto* dialog = window->findChild<BatchDialog*>();
        dialog->addInputs({path(u"in"_s)});
        dialog->setOutputFolder(path(u"out"_s));
        // The spy is made before start, so a batch that finishes at once is still counted.
        QSignalSpy finished(dialog, &BatchDialog::batchFinished);
        dialog->start();
        // Waits up to 30 seconds and gives null on time-out, which lets callers QVERIFY the
        // result.
        return finished.wait(30000) ? dialog : nullptr;
    }
};

}  // namespace

class TestArticleFiles : public QObject {
    Q_OBJECT

private slots:
    void open_readsEachEncoding_asOneUndoableEdit_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Each row uses a different encoding and line end (CR LF, LF, lone CR). All three must
        // read as the same text with CR LF.
        QTest::newRow("GBK, CR LF") << gbk(u"面对\r\n挫折"_s);
        QTest::newRow("UTF-16 with a mark") << utf16WithBom(u"面对\n挫折"_s);
        QTest::newRow("UTF-8 with a mark, CR") << "\xEF\xBB\xBF" + u"面对\r挫折"_s.toUtf8();
    }
    void open_readsEachEncoding_asOneUndoableEdit() {
        QFETCH(QByteArray, bytes);
        FileFixture f;
        const QString before = f.source();
        writeFile(f.path(u"文章.txt"_s), bytes);
        // Queues the answer that open's file dialog takes.
        f.answers << f.path(u"文章.txt"_s);
        f.window->sourcePane().open();
        QCOMPARE(f.source(), u"面对\r\n挫折"_s);
        // The title is the bare caption with the file name added at its end.
        QVERIFY(f.window->windowTitle().startsWith(MainWindow::caption()));
        QVERIFY(f.window->windowTitle().endsWith(u"文章.txt"_s));
        // One undo brings back the text held before the open, so the load was a single undoable
        // edit.
        f.control<QPlainTextEdit>("RichTextBox1")->undo();
        QCOMPARE(f.source(), before);
    }

    void whatIsNoArticle_isRefused_andTheEditorKeepsItsText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        // The length is given explicitly because the bytes hold zeros. The expected message piece
        // is what the last message must contain for each row.
        QTest::newRow("a picture")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << u"不是文本文件"_s;
        QTest::newRow("valid in no encoding") << QByteArray("\x81\x20\xFF") << u"GBK"_s;
    }
    void whatIsNoArticle_isRefused_andTheEditorKeepsItsText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        FileFixture f;
        const QString before = f.source();
        writeFile(f.path(u"x.bin"_s), bytes);
        // load gives false, the editor keeps its text, and the title stays the bare caption.
        QVERIFY(!f.window->sourcePane().load(f.path(u"x.bin"_s)));
        QCOMPARE(f.source(), before);
        QVERIFY2(f.lastMessages().last().contains(said), qPrintable(f.lastMessages().last()));
        QCOMPARE(f.window->windowTitle(), MainWindow::caption());
    }

    void droppingAFile_onTheSourceEditor_opensIt() {
        FileFixture f;
        writeFile(f.path(u"dropped.txt"_s), u"朋友"_s.toUtf8());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(f.path(u"dropped.txt"_s))});
        QWidget* viewport = f.control<QPlainTextEdit>("RichTextBox1")->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        // The drop is sent only after the drag-enter has been accepted, which the editor must do
        // for local file URLs.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QCOMPARE(f.source(), u"朋友"_s);
    }

    void save_writesUtf8_orLikeTheSource_andAsksBeforeReplacing() {
        FileFixture f;
        writeFile(f.path(u"gb.txt"_s), gbk(u"面对\r\n挫折"_s));
        f.answers << f.path(u"gb.txt"_s);
        f.window->sourcePane().open();
        // Command2 runs the rewrite that the saves below write out.
        f.click("Command2");
        f.answers << f.path(u"out.txt"_s);
        f.window->saveResult();
        // The suggested name is built from the source file's base name with "-伪原创" added.
        QCOMPARE(f.questions.back().suggested, u"gb-伪原创.txt"_s);
        // saveResult writes UTF-8 with LF line ends, although the source was GBK with CR LF.
        QCOMPARE(readFile(f.path(u"out.txt"_s)), u"面临\n困难"_s.toUtf8());
        f.answers << f.path(u"out.txt"_s);
        // out.txt already exists, so the like-the-source save asks before replacing it; the queued
        // No is its answer.
        f.messages.queueAnswer(Answer::No);
        f.window->saveResultLikeTheSource();  // asked, answered no: nothing written
        QCOMPARE(readFile(f.path(u"out.txt"_s)), u"面临\n困难"_s.toUtf8());
        f.answers << f.path(u"out.txt"_s);
        f.messages.queueAnswer(Answer::Yes);
        f.window->saveResultLikeTheSource();
        // Yes writes the file in the source's encoding and line ends, GBK with CR LF.
        QCOMPARE(readFile(f.path(u"out.txt"_s)), gbk(u"面临\r\n困难"_s));
        f.click("Command1");  // HTML view
        f.window->saveResult();
        // After Command1 switches the view, the suggested name gets the .html extension.
        QCOMPARE(f.questions.back().suggested, u"gb-伪原创.html"_s);
    }

    void aSaveThatFails_leavesTheOldFileWhole() {
        // A 16 KiB disk; the 20000 characters below are about 60000 bytes as UTF-8, more than it
        // can hold. Without root the disk cannot be mounted and the test is skipped.
        const test::SmallDisk disk(16 * 1024);
        if (!disk.mounted())
            QSKIP("cannot mount a small disk here (needs root)");
        FileFixture f;
        const QString target = disk.path() + u"/result.txt"_s;
        writeFile(target, "the old result");
        f.setSource(QString(20000, u'面'));
        f.click("Command2");
        f.answers << target;
        // Answers yes to replacing the existing result.txt.
        f.messages.queueAnswer(Answer::Yes);
        f.window->saveResult();
        QCOMPARE(readFile(target), QByteArray("the old result"));
        QVERIFY2(f.lastMessages().last().contains(u"磁盘已满"_s),
                 qPrintable(f.lastMessages().last()));
        // Only result.txt is left, so the failed save left no temporary file beside it.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"result.txt"_s});
    }

    void batch_rewritesAFolder_asTheCommandLineDoes_andReportsWhatFailed() {
        FileFixture f;
        // Changes two settings in f's database; g below is a second fixture whose database is
        // replaced by a copy of this one.
        test::executeSql(f.folder.databasePath(), {u"UPDATE \"key\" SET 关键词='甲' WHERE id=1"_s,
                                                   u"UPDATE seting SET num=1 WHERE id=2"_s});
        f.window.reset();  // a window that loads these settings
        FileFixture g;
        QFile::remove(g.folder.databasePath());
        QFile::copy(f.folder.databasePath(), g.folder.databasePath());
        // load rereads the copied database, so g's window takes the changed settings.
        g.window->load();
        const QString in = g.path(u"site"_s);
        for (int i = 0; i < 12; ++i)
            writeFile(in + u"/%1/a%2.txt"_s.arg(i % 3).arg(i),
                      u"面对挫折，战胜失败，走向起点，再来，一次，%1"_s.arg(i).toUtf8());
        // One file that is not text brings the total to 13: 12 done and 1 failure.
        writeFile(in + u"/broken.txt"_s, QByteArray("\0\x01\x02", 3));
        g.window->showBatch();
        auto* dialog = g.window->findChild<BatchDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        dialog->addInputs({in});
        dialog->setOutputFolder(g.path(u"out"_s));
        QSignalSpy finished(dialog, &BatchDialog::batchFinished);
        dialog->start();
        QVERIFY(finished.wait(30000));
        const rewrite::BatchReport report = *dialog->report();
        QCOMPARE(report.total, size_t(13));
        QCOMPARE(report.done, size_t(12));
        QCOMPARE(report.failures.size(), size_t(1));
        QVERIFY(report.failures[0].input.endsWith(u"broken.txt"_s));
        // The bar counts the failed article too, so it reaches 13 and not 12.
        QCOMPARE(dialog->findChild<QProgressBar*>(u"progress"_s)->value(), 13);
        QVERIFY(dialog->findChild<QPlainTextEdit*>(u"failures"_s)
                    ->toPlainText()
                    .contains(u"不是文本文件"_s));

        // The command line, with the same seed, writes the same files.
        QProcess cli;
        // Run with the dialog's seed and --recursive, the command line must write byte-for-byte
        // the same 12 files as the dialog.
        cli.start(QStringLiteral(ZV_CLI),
                  {u"rewrite"_s, u"--db"_s, g.folder.databasePath(), u"--recursive"_s, u"--seed"_s,
                   QString::number(dialog->seed()), u"--output-dir"_s, g.path(u"by-cli"_s), in});
        QVERIFY(cli.waitForFinished(60000));
        for (int i = 0; i < 12; ++i) {
            const QString relative = u"/%1/a%2.txt"_s.arg(i % 3).arg(i);
            QCOMPARE(readFile(g.path(u"out"_s) + relative),
                     readFile(g.path(u"by-cli"_s) + relative));
        }
        QVERIFY(readFile(g.path(u"out/0/a0.txt"_s)).contains(u"面临困难"_s.toUtf8()));
    }

    void theListOfFailures_replacesAFileOnlyWhenTheUserSaysSo() {
        FileFixture f;
        // One bad article gives the finished batch a list of failures to save.
        writeFile(f.path(u"in/bad.txt"_s), QByteArray("\0\x01", 2));
        BatchDialog* dialog = f.batchOfTheInFolder();
        QVERIFY(dialog);
        const QString list = f.path(u"failures.txt"_s);
        // The list is aimed at an existing file. A No keeps it untouched; after a Yes it holds the
        // failure list naming bad.txt.
        writeFile(list, "the user's own notes");
        auto* save = dialog->findChild<QPushButton*>(u"saveFailuresButton"_s);
        f.answers << list;
        f.messages.queueAnswer(Answer::No);
        save->click();
        QCOMPARE(readFile(list), QByteArray("the user's own notes"));
        f.answers << list;
        f.messages.queueAnswer(Answer::Yes);
        save->click();
        QVERIFY(readFile(list).contains("bad.txt"));
    }

    void batch_leavesTheProtectedWordsAlone() {
        FileFixture f;
        // The protected word stays as it is, while the words around it are still replaced.
        store::Store::open(f.folder.databasePath())->addProtectedWords({u"挫折"_s});
        writeFile(f.path(u"in/a.txt"_s), u"面对挫折，战胜失败"_s.toUtf8());
        QVERIFY(f.batchOfTheInFolder());
        QCOMPARE(readFile(f.path(u"out/a.txt"_s)), u"面临挫折，打败失利"_s.toUtf8());
    }

    void batch_rewritesByWords_whenChosen() {
        FileFixture f;
        test::executeSql(f.folder.databasePath(), {u"INSERT INTO contents (ConText, contentkey) "
                                                   u"VALUES ('许可', '答应')"_s});
        // The window is opened again so it loads the pair just inserted.
        f.openWindow();
        // One trigger of the action must leave by-words on, and the batch follows the window's
        // choice.
        for (QAction* action : f.window->actions())
            if (action->text() == u"按词替换"_s)
                action->trigger();
        writeFile(f.path(u"in/a.txt"_s), u"我们许可你，未本地化许可证"_s.toUtf8());
        QVERIFY(f.batchOfTheInFolder());
        // The stand-alone word is replaced, while the same two characters inside the longer word
        // are left alone.
        QCOMPARE(readFile(f.path(u"out/a.txt"_s)), u"我们答应你，未本地化许可证"_s.toUtf8());
    }

    void aStoppedBatch_leavesWholeFilesOnly_andTheLibraryCannotChangeMeanwhile() {
        FileFixture f;
        const QString in = f.path(u"many"_s);
        // 300 large articles, so that stop arrives long before the batch could finish them all.
        const QByteArray article = u"面对挫折，"_s.repeated(2000).toUtf8();
        for (int i = 0; i < 300; ++i)
            writeFile(in + u"/%1.txt"_s.arg(i, 3, 10, QChar(u'0')), article);
        f.window->showBatch();
        auto* dialog = f.window->findChild<BatchDialog*>();
        dialog->addInputs({in});
        QSignalSpy finished(dialog, &BatchDialog::batchFinished);
        dialog->start();
        QVERIFY(dialog->running());
        // While the batch runs the library is frozen: adding a word is refused with a message.
        f.window->wordListPanel().addWord();  // refused: the batch uses the library as it was
        QVERIFY(f.lastMessages().last().contains(u"批量伪原创正在进行"_s));
        dialog->stop();
        QVERIFY(finished.wait(60000));
        const rewrite::BatchReport report = *dialog->report();
        QVERIFY(report.cancelled);
        QVERIFY(report.done < 300);
        // With no output folder set, the output goes to the input folder's path with "-伪原创" added.
        const QDir out(in + u"-伪原创"_s);
        const QStringList written = out.entryList(QDir::Files | QDir::Hidden);
        // As many files as the report counts as done, and each has the whole rewritten text, so
        // stopping left no partial or temporary file.
        QCOMPARE(qsizetype(report.done), written.size());  // no half or temporary file
        const QByteArray whole = u"面临困难，"_s.repeated(2000).toUtf8();
        for (const QString& name : written)
            QCOMPARE(readFile(out.filePath(name)), whole);
    }

    // The bar counts the articles the choice holds before the batch: none
    // shown before a choice, the folder's own number after.
    void batch_showsHowManyArticlesTheChoiceHolds() {
        FileFixture f;
        // 200 .txt files split between subfolders 0 and 1, plus one .md file at the top level.
        for (int i = 0; i < 200; ++i)
            writeFile(f.path(u"in/%1/%2.txt"_s.arg(i % 2).arg(i)), "x");
        writeFile(f.path(u"in/notes.md"_s), "x");
        f.window->showBatch();
        auto* dialog = f.window->findChild<BatchDialog*>();
        auto* bar = dialog->findChild<QProgressBar*>(u"progress"_s);
        QCOMPARE(bar->text(), QString());
        dialog->addInputs({f.path(u"in"_s)});
        // The default filter counts only the 200 .txt files.
        QCOMPARE(bar->text(), u"0 / 200 篇"_s);
        auto* filter = dialog->findChild<QLineEdit*>(u"nameFilter"_s);
        const struct {
            QString filter;
            bool subfolders;
            QString shown;
        } cases[] = {{u"*.txt;*.md"_s, true, u"0 / 201 篇"_s},
                     {u"*.md"_s, true, u"0 / 1 篇"_s},
                     {u"*.txt"_s, false, u"没有文件名符合的文章"_s}};
        for (const auto& c : cases) {
            filter->setText(c.filter);
            // setText does not emit editingFinished, so the signal is emitted directly to make the
            // dialog count again.
            emit filter->editingFinished();
            dialog->findChild<QCheckBox*>(u"subfolders"_s)->setChecked(c.subfolders);
            QCOMPARE(bar->text(), c.shown);
        }
    }

    void theOutputFolder_followsTheInputs_untilNamedByHand() {
        FileFixture f;
        for (const QString& folder : {u"文章"_s, u"站点"_s, u"更多"_s})
            writeFile(f.path(folder + u"/a.txt"_s), "x");
        f.window->showBatch();
        auto* dialog = f.window->findChild<BatchDialog*>();
        auto* output = dialog->findChild<QLineEdit*>(u"outputFolder"_s);
        auto* follow = dialog->findChild<QCheckBox*>(u"followInputs"_s);
        QVERIFY(follow->isChecked());
        dialog->addInputs({f.path(u"文章"_s)});
        QCOMPARE(output->text(), f.path(u"文章-伪原创"_s));
        auto* inputs = dialog->findChild<QListWidget*>(u"inputs"_s);
        // The list is cleared so that 站点 is the only input the output name can follow.
        inputs->clear();
        dialog->addInputs({f.path(u"站点"_s)});
        QCOMPARE(output->text(), f.path(u"站点-伪原创"_s));

        QTest::keyClicks(output, "-mine");  // named by hand: it stays
        // Typing into the field unchecks follow, so later inputs no longer change the name.
        QVERIFY(!follow->isChecked());
        dialog->addInputs({f.path(u"更多"_s)});
        QCOMPARE(output->text(), f.path(u"站点-伪原创-mine"_s));
        follow->setChecked(true);  // offered again, and taken
        // Checking follow again derives the name from the first input, 站点, even with 更多 added
        // after it.
        QCOMPARE(output->text(), f.path(u"站点-伪原创"_s));
    }

    void theArticlesAtOnce_startAtTheProcessorsAllowed_andAreRemembered() {
        FileFixture f;
        writeFile(f.path(u"in/a.txt"_s), u"面对"_s.toUtf8());
        f.window->showBatch();
        auto* jobs = f.window->findChild<QSpinBox*>(u"jobs"_s);
        // The spin box starts at the number of processors allowed.
        QCOMPARE(jobs->value(), int(allowedProcessors()));
        jobs->setValue(3);
        QVERIFY(f.batchOfTheInFolder());
        QCOMPARE(readFile(f.path(u"out/a.txt"_s)), u"面临"_s.toUtf8());
        f.openWindow();
        f.window->showBatch();
        // A new window restores 3, which the store keeps as the string "3" under batchJobs.
        QCOMPARE(f.window->findChild<QSpinBox*>(u"jobs"_s)->value(), 3);
        QCOMPARE(store::Store::open(f.folder.databasePath())->preference(u"batchJobs"_s),
                 std::optional<QString>(u"3"_s));
    }

    void batch_refusesTheInputFolderAsOutput() {
        FileFixture f;
        writeFile(f.path(u"in/a.txt"_s), "x");
        f.window->showBatch();
        auto* dialog = f.window->findChild<BatchDialog*>();
        dialog->addInputs({f.path(u"in"_s)});
        // A folder inside the input folder is refused like the input folder itself: the batch does
        // not start and the folder is not created.
        dialog->setOutputFolder(f.path(u"in/sub"_s));
        dialog->start();
        QVERIFY(!dialog->running());
        QVERIFY(f.lastMessages().last().contains(u"输出文件夹不能是"_s));
        QVERIFY(!QFileInfo::exists(f.path(u"in/sub"_s)));
    }

    void rewrite_runsOnF5AndCtrlEnter_fromAnywhere() {
        FileFixture f;
        f.window->show();
        // The window is shown and must be active before the key clicks are sent.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.setSource(u"面对"_s);
        QWidget* source = f.control<QPlainTextEdit>("RichTextBox1");
        source->setFocus();
        QTest::keyClick(source, Qt::Key_F5);
        QCOMPARE(f.output(), u"面临"_s);
        f.setSource(u"挫折"_s);
        QTest::keyClick(source, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.output(), u"困难"_s);
        // Ctrl+Enter rewrites and the source text stays unchanged, with no line break added.
        QCOMPARE(f.source(), u"挫折"_s);  // the key made no line break
    }
};

QTEST_MAIN(TestArticleFiles)
#include "TestArticleFiles.moc"
