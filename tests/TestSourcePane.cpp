// The source editor alone with articles as files: an article is shown from
// its start, and the file dialogs start where the last article was opened
// or saved, remembered by the library for the next start.
#include "PartFixture.h"
#include "shell/EditorText.h"
#include "shell/SourcePane.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;

namespace {

// A source pane whose file dialogs answer from a queue.
struct PaneFixture : test::PartFixture<SourcePane> {
    // Paths the fake dialog hands back, one per question and in order; once the queue is empty
    // every further question gets an empty string.
    QStringList answers;
    // Every question the pane asked, kept so a test can check the kind, starting folder and
    // suggested name of the latest through back().
    std::vector<FileQuestion> questions;

    PaneFixture() {
        // Each question is recorded before it is answered, so questions grows even when no answer
        // is queued.
        context.chooseFile = [this](const FileQuestion& question) {
            questions.push_back(question);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        build();
    }
    QString path(const QString& name) const { return folder.path() + u'/' + name; }
    QString article(const QString& name, const QString& text) {
        test::writeFile(path(name), text.toUtf8());
        return path(name);
    }
};

// Builds 400 lines, from line + "0" to line + "399", joined with CRLF, which is long enough that
// the editor must scroll to show its end.
QString longText(const QString& line) {
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << line + QString::number(i);
    return lines.join(u"\r\n"_s);
}

}  // namespace

class TestSourcePane : public QObject {
    Q_OBJECT

private slots:
    void anArticle_isShownFromItsStart() {
        PaneFixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QPlainTextEdit* editor = f.part->editor();
        editor->move(12, 24);
        setEditorText(editor, longText(u"以前的文字"_s));
        // Moving to the end scrolls the editor down first, so the later check for 0 shows that
        // load reset the scroll rather than that it never moved.
        editor->moveCursor(QTextCursor::End);
        editor->ensureCursorVisible();
        QVERIFY(editor->verticalScrollBar()->value() > 0);
        QSignalSpy opened(f.part, &SourcePane::articleOpened);
        QVERIFY(f.part->load(f.article(u"新.txt"_s, longText(u"新文章"_s))));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(editor->verticalScrollBar()->value(), 0);
        QCOMPARE(editor->textCursor().position(), 0);
        // Point (2, 2) lies at the top-left of the viewport, so the block found there must be the
        // new article's first line.
        QCOMPARE(editor->cursorForPosition({2, 2}).block().text(), u"新文章0"_s);
    }

    void theDialogs_startWhereTheLastArticleWasOpenedOrSaved() {
        PaneFixture f;
        f.part->open();  // none yet: the dialog's own choice
        QCOMPARE(f.questions.back().folder, QString());
        f.answers << f.article(u"甲/a.txt"_s, u"面对"_s);
        // The first open takes the queued answer and opens the article; the second finds the queue
        // empty, and its question shows the folder the first one opened from.
        f.part->open();
        f.part->open();
        QCOMPARE(f.questions.back().kind, FileQuestion::Kind::Open);
        QCOMPARE(f.questions.back().folder, f.path(u"甲"_s));
        f.part->saveResult(u"面临"_s, rewrite::OutputView::Text, false);
        QCOMPARE(f.questions.back().folder, f.path(u"甲"_s));
        // The suggestion is built from the opened article's base name "a": a suffix is added and
        // ".txt" is kept.
        QCOMPARE(f.questions.back().suggested, u"a-伪原创.txt"_s);

        QVERIFY(QDir().mkpath(f.path(u"乙"_s)));
        f.answers << f.path(u"乙/结果.txt"_s);
        // The second save goes to another folder, and the open that follows starts there, so
        // saving also moves the remembered folder.
        f.part->saveResult(u"面临"_s, rewrite::OutputView::Text, false);
        QCOMPARE(test::readFile(f.path(u"乙/结果.txt"_s)), u"面临"_s.toUtf8());
        f.part->open();
        QCOMPARE(f.questions.back().folder, f.path(u"乙"_s));
    }

    void theFolder_isRememberedForTheNextStart() {
        PaneFixture f;
        f.answers << f.article(u"丙/b.txt"_s, u"面对"_s);
        f.part->open();
        PaneFixture next;
        // The second fixture's library is replaced by a copy of the first one's and then reopened,
        // so the folder can only have come from what the first run stored.
        QFile::remove(next.folder.databasePath());
        QVERIFY(QFile::copy(f.folder.databasePath(), next.folder.databasePath()));
        next.library.open(next.folder.databasePath());
        next.part->open();
        QCOMPARE(next.questions.back().folder, f.path(u"丙"_s));
    }
};

QTEST_MAIN(TestSourcePane)
#include "TestSourcePane.moc"
