// The real message boxes behind the message seam.
#include "shell/QtMessages.h"

#include <QApplication>
#include <QMessageBox>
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

}  // namespace

class TestQtMessages : public QObject {
    Q_OBJECT

private slots:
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
