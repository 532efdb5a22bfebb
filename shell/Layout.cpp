#include "shell/Layout.h"

#include "shell/Appearance.h"
#include "shell/EditorText.h"
#include "shell/resources/Art.h"
#include "util/Twips.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>

namespace zv::shell::layout {

namespace {

// The slide's timers were written for a clock that cannot tick faster than
// every 15.6 ms, where the 79 steps down took about 1.2 s. Ticking at their
// written 1 ms and 12 ms the slide would be over before it was seen; at 16 ms
// it moves as it was meant to, with the same steps and positions.
constexpr int kShortestTickMs = 16;

}  // namespace

void place(QWidget* widget, const char* name, Place at) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twipsRect(at.left, at.top, at.width, at.height));
}

QLabel* autoSizeLabel(QWidget* parent, const char* name, const QString& caption, Place at) {
    auto* label = placed(new QLabel(caption, parent), name, at);
    label->adjustSize();
    return label;
}

void setBackground(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLineEdit* hiddenField(QWidget* parent, const char* name, Place at) {
    auto* field = placed(new QLineEdit(parent), name, at);
    field->hide();
    return field;
}

QPlainTextEdit* editor(QWidget* parent, const char* name, Place at, QColor background,
                       const QString& text) {
    auto* box = placed(new QPlainTextEdit(parent), name, at);
    box->setFont(songFont(12));
    setBackground(box, background);
    setEditorText(box, text);
    return box;
}

QLabel* banner(QWidget* parent, const char* name, const QString& caption, Place at,
               QColor background) {
    auto* label = placed(new QLabel(caption, parent), name, at);
    label->setTextFormat(Qt::PlainText);
    setBackground(label, background);
    label->setCursor(art::handCursor());
    label->setWordWrap(false);
    return label;
}

QTimer* timer(QObject* parent, const char* name, int intervalMs, bool running, bool oneShot) {
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(std::max(intervalMs, kShortestTickMs));
    t->setSingleShot(oneShot);
    if (running)
        t->start();
    return t;
}

QAction* windowAction(QWidget* window, const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

}  // namespace zv::shell::layout
