// The word list alone: the find field over its caption row, whose hint fits
// it and which says how many entries it found.
#include "PartFixture.h"
#include "shell/Appearance.h"
#include "shell/WordListPanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>

using namespace zv;
using namespace zv::shell;
using namespace Qt::StringLiterals;

namespace {

struct PanelFixture : test::PartFixture<WordListPanel> {
    WordListPanel& panel;
    PanelFixture() : panel(build()) {
        panel.fill(library.require().readContents());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        panel.showFind();
    }
    QLineEdit* find() { return panel.controls().findField; }
    QLabel* found() { return panel.controls().foundCount; }
};

// The width the field's text may take: inside its frame and margins, and
// left of the clear button, which is there once something is typed.
int textWidth(QLineEdit* field) {
    QStyleOptionFrame frame;
    frame.initFrom(field);
    frame.rect = field->rect();
    frame.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field);
    QRect inside = field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field);
    inside = inside.marginsRemoved(field->textMargins());
    int right = inside.right();
    if (const auto* clear = field->findChild<QToolButton*>())
        right = std::min(right, clear->x() - 1);
    return right - inside.left() + 1;
}

}  // namespace

class TestWordListPanel : public QObject {
    Q_OBJECT

private slots:
    // The faces and style the program shows itself in.
    void initTestCase() { applyAppearance(*qApp); }

    void theFindHint_fitsTheField() {
        PanelFixture f;
        QVERIFY(f.find()->isVisible());
        const QString hint = f.find()->placeholderText();
        QVERIFY(!hint.isEmpty());
        QVERIFY2(f.find()->fontMetrics().horizontalAdvance(hint) <= textWidth(f.find()),
                 qPrintable(u"%1 of %2"_s.arg(f.find()->fontMetrics().horizontalAdvance(hint))
                                .arg(textWidth(f.find()))));
        QVERIFY(f.find()->toolTip().contains(u"Esc"_s));
    }

    void theFindField_saysHowManyItFound_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("two") << u"点"_s << u"找到 2 条"_s;
        QTest::newRow("one") << u"挫"_s << u"找到 1 条"_s;
        QTest::newRow("none") << u"没有的词"_s << u"找到 0 条"_s;
        QTest::newRow("a whole word") << u"面对"_s << u"找到 1 条"_s;
    }
    void theFindField_saysHowManyItFound() {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        PanelFixture f;
        QVERIFY(f.found()->isHidden());  // nothing typed, nothing found
        f.find()->insert(typed);
        QCOMPARE(f.found()->text(), said);
        QVERIFY(f.found()->isVisible());
        QCOMPARE(f.panel.controls().wordList->model()->rowCount(), said.split(u' ')[1].toInt());
        // The count lies within the field, clear of the text typed.
        QVERIFY(f.find()->rect().contains(f.found()->geometry()));
        QVERIFY(f.find()->textMargins().right() >= f.found()->width());
        f.find()->clear();
        QVERIFY(f.found()->isHidden());
    }

    void theCount_followsADeletion() {
        PanelFixture f;
        f.find()->insert(u"点"_s);
        QListView* list = f.panel.controls().wordList;
        list->setCurrentIndex(list->model()->index(0, 0));
        f.messages.queueAnswer(Answer::Yes);
        f.panel.deleteSelectedWord();
        QCOMPARE(f.found()->text(), u"找到 1 条"_s);
        QCOMPARE(f.panel.controls().wordCount->text(), u"15"_s);  // the whole list's count
    }
};

QTEST_MAIN(TestWordListPanel)
#include "TestWordListPanel.moc"
