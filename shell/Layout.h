#pragma once

// What the parts of the main window build their controls with: places in
// twips, the colours and faces of the layout, and the window's commands.
#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace zv::shell::layout {

struct Place {
    double left, top, width, height;
};

// Names a control after the layout tables and puts it in its place.
void place(QWidget* widget, const char* name, Place at);

template <typename W>
W* placed(W* widget, const char* name, Place at) {
    place(widget, name, at);
    return widget;
}

// A label that takes the size of its caption, from its place's top left.
QLabel* autoSizeLabel(QWidget* parent, const char* name, const QString& caption, Place at);
QLineEdit* hiddenField(QWidget* parent, const char* name, Place at);
QPlainTextEdit* editor(QWidget* parent, const char* name, Place at, QColor background,
                       const QString& text);
// A banner's text may come from a page on the network: it is never read as markup.
QLabel* banner(QWidget* parent, const char* name, const QString& caption, Place at,
               QColor background);
void setBackground(QWidget* widget, QColor colour);
QTimer* timer(QObject* parent, const char* name, int intervalMs, bool running, bool oneShot);

// An action on its shortcuts from anywhere in the window, for the menus too.
QAction* windowAction(QWidget* window, const QString& text, const QList<QKeySequence>& keys);

}  // namespace zv::shell::layout
