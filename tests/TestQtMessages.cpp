// The real message boxes behind the message seam.
#include "shell/QtMessages.h"
#include "shell/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace zv;
using namespace Qt::StringLiterals;

namespace {

// Reads the box that is about to be shown, then answers it.
template <typename Look>
void whenTheBoxShows(Look&& look) {
    QTimer::singleShot(0, [look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        look(box);
        box->done(QMessageBox::No);
    });
}

// A caption without its keyboard mnemonic: "否(&N)" reads "否".
QString withoutMnemonic(QString caption) {
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    return caption.remove(mnemonic);
}

QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << withoutMnemonic(button->text());
    texts.sort();
    return texts;
}

}  // namespace

class TestQtMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(shell::installChineseTranslations(*qApp, u"/nonexistent"_s)); }

    // Qt's own texts are Chinese, whatever the locale: read off real boxes
    // and a real context menu, not taken on trust from the file.
    void buttonsAndMenus_speakChinese() {
        shell::QtMessages messages;
        QStringList buttons;
        whenTheBoxShows([&](QMessageBox* box) { buttons = buttonTexts(box); });
        messages.inform(kNoticeTitle, u"x"_s, MessageIcon::Information);
        QCOMPARE(buttons, QStringList{u"确定"_s});
        whenTheBoxShows([&](QMessageBox* box) { buttons = buttonTexts(box); });
        messages.askYesNo(kNoticeTitle, u"x"_s);
        QCOMPARE(buttons, QStringList({u"否"_s, u"是"_s}));
        whenTheBoxShows([&](QMessageBox* box) { buttons = buttonTexts(box); });
        messages.askYesNoCancel(kNoticeTitle, u"x"_s);
        QCOMPARE(buttons, QStringList({u"取消"_s, u"否"_s, u"是"_s}));

        QPlainTextEdit editor(u"文字"_s);
        std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
        QStringList items;
        for (QAction* action : menu->actions())
            items << withoutMnemonic(action->text());
        const QString all = items.join(u'|');
        QVERIFY2(all.contains(u"复制"_s) && all.contains(u"全选"_s) && all.contains(u"粘贴"_s),
                 qPrintable(all));
    }

    // Messages quote words from the library, file names and pages: what
    // looks like markup is shown as it is, never rendered.
    void text_isAlwaysPlain() {
        const QString markup = u"词库中的原词“<img src=/dev/zero>”没有替换词"_s;
        shell::QtMessages messages;
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        whenTheBoxShows([&](QMessageBox* box) {
            format = box->textFormat();
            shown = box->text();
        });
        messages.inform(kNoticeTitle, markup, MessageIcon::Warning);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, markup);

        format = Qt::AutoText;
        whenTheBoxShows([&](QMessageBox* box) { format = box->textFormat(); });
        QCOMPARE(messages.askYesNo(kNoticeTitle, markup), Answer::No);
        QCOMPARE(format, Qt::PlainText);
    }
};

QTEST_MAIN(TestQtMessages)
#include "TestQtMessages.moc"
