// The output pane alone: its view as a value, and the line of figures right
// of "伪原创：", which describes what the editor shows or is empty.
#include "PartFixture.h"
#include "shell/EditorText.h"
#include "shell/OutputPane.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;
using rewrite::OutputView;

namespace {

const QString kArticle = u"面对挫折"_s;
const QString kReport = u"替换 2 处（2 个词条），改写率 100.0%，插入关键词 0 个"_s;

struct PaneFixture : test::PartFixture<OutputPane> {
    OutputPane& pane;
    PaneFixture() : pane(build()) {}

    QPlainTextEdit* editor() { return pane.controls().outputEditor; }
    QString figures() { return pane.controls().reportLabel->text(); }
    void rewrite() { pane.rewrite(kArticle, rewrite::RewriteOptions{}); }
    void undo() { QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier); }
    void redo() { QTest::keyClick(editor(), Qt::Key_Y, Qt::ControlModifier); }
    void type(const QString& text) { editor()->insertPlainText(text); }
};

}  // namespace

class TestOutputPane : public QObject {
    Q_OBJECT

private slots:
    void theView_isAValue_andTheButtonOffersTheOther() {
        PaneFixture f;
        QCOMPARE(f.pane.view(), OutputView::Text);
        QCOMPARE(f.pane.controls().viewButton->text(), u"HTML"_s);
        setEditorText(f.editor(), u"面临 困难"_s);
        f.pane.switchView({});
        QCOMPARE(f.pane.view(), OutputView::Html);
        QCOMPARE(f.pane.controls().viewButton->text(), u"文本"_s);
        QCOMPARE(f.pane.text(), u"面临&nbsp;困难"_s);
        f.pane.switchView({});
        QCOMPARE(f.pane.view(), OutputView::Text);
        QCOMPARE(f.pane.controls().viewButton->text(), u"HTML"_s);
    }

    void theFigures_stayWithEditsAndTheViewSwitch() {
        PaneFixture f;
        f.rewrite();
        QCOMPARE(f.pane.text(), u"面临困难"_s);
        QCOMPARE(f.figures(), kReport);
        f.editor()->moveCursor(QTextCursor::End);
        f.type(u"吧"_s);
        QCOMPARE(f.figures(), kReport);
        f.pane.switchView({});
        QCOMPARE(f.figures(), kReport);
    }

    void theFigures_goWithClear_andComeBackWithTheText() {
        PaneFixture f;
        f.rewrite();
        f.pane.clear();
        QCOMPARE(f.pane.text(), QString());
        QCOMPARE(f.figures(), QString());
        f.undo();
        QCOMPARE(f.pane.text(), u"面临困难"_s);
        QCOMPARE(f.figures(), kReport);
        f.redo();
        QCOMPARE(f.figures(), QString());
    }

    // Undone, the figures describe a text the editor no longer shows; done
    // again, they are back; replaced by another edit, they are gone for good.
    void theFigures_followTheGenerationThroughUndoAndRedo() {
        PaneFixture f;
        const QString before = f.pane.text();
        f.rewrite();
        f.undo();
        QCOMPARE(f.pane.text(), before);
        QCOMPARE(f.figures(), QString());
        f.redo();
        QCOMPARE(f.pane.text(), u"面临困难"_s);
        QCOMPARE(f.figures(), kReport);
        f.undo();
        f.editor()->moveCursor(QTextCursor::End);
        f.type(u"新"_s);
        QCOMPARE(f.figures(), QString());
        f.undo();
        f.type(u"又"_s);
        QCOMPARE(f.figures(), QString());
    }

    void theFigures_ofAnEarlierGeneration_comeBackWithItsText() {
        PaneFixture f;
        f.rewrite();
        f.pane.rewrite(u"面对"_s, rewrite::RewriteOptions{});
        const QString second = f.figures();
        QVERIFY(second != kReport);
        f.undo();
        QCOMPARE(f.pane.text(), u"面临困难"_s);
        QCOMPARE(f.figures(), kReport);
        f.redo();
        QCOMPARE(f.figures(), second);
    }

    void aTextSetAnew_dropsTheFigures() {
        PaneFixture f;
        f.rewrite();
        setEditorText(f.editor(), u"别的"_s);
        QCOMPARE(f.figures(), QString());
        f.type(u"字"_s);
        QCOMPARE(f.figures(), QString());
    }
};

QTEST_MAIN(TestOutputPane)
#include "TestOutputPane.moc"
