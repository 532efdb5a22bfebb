/*
 * Shows modal Qt message boxes over the active window and turns their button results into Answer
 * values. Each box is given its text as plain text. inform() maps MessageIcon onto the matching
 * QMessageBox icon; Information, and any value outside the switch, gives the information icon.
 */
#include "shell/QtMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace zv::shell {

namespace {
QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Information:
            break;
    }
    return QMessageBox::Information;
}
}  // namespace

void QtMessages::inform(const QString& title, const QString& text, MessageIcon icon) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // messages quote words, paths and pages as they are
    box.exec();
}

Answer QtMessages::askYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Any result other than Yes, including closing the box, counts as No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtMessages::askYesNoCancel(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Escape and the close button both give Cancel. The default branch also maps any unexpected
    // result to Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

}  // namespace zv::shell
