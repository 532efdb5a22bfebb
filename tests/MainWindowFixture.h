#pragma once

// A loaded main window on a program folder of the test's own, its messages
// recorded and its random draws seeded.
#include "TestSupport.h"
#include "shell/EditorText.h"
#include "shell/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

namespace zv::test {

struct MainWindowFixture {
    ProgramFolderFixture folder;
    RecordingMessages messages;
    rewrite::SeededRandom random{42};
    std::unique_ptr<shell::MainWindow> window;

    // The supplied database, or one made from the schema and these statements.
    explicit MainWindowFixture(const QStringList& statements = {}) {
        if (statements.isEmpty())
            folder.installSuppliedDatabase();
        else
            folder.createDatabase(statements);
        openWindow();
    }

    // The window (again), loaded, with what `adjust` changes in its context.
    void openWindow(const std::function<void(shell::AppContext&)>& adjust = {}) {
        window.reset();
        window = reopen(adjust);
    }
    // Another window on the same folder, as the next start of the program.
    std::unique_ptr<shell::MainWindow> reopen(
        const std::function<void(shell::AppContext&)>& adjust = {}) {
        shell::AppContext context{folder.path(), &messages, &random, [](int) {}};
        context.segmentFolder = QStringLiteral(ZV_BUILD_DIR);
        if (adjust)
            adjust(context);
        auto opened = std::make_unique<shell::MainWindow>(context);
        opened->setAttribute(Qt::WA_DeleteOnClose, false);
        opened->load();
        return opened;
    }

    template <typename T>
    T* control(const char* name) {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QListView* list() { return control<QListView>("List1"); }
    void selectRow(int row) { list()->setCurrentIndex(list()->model()->index(row, 0)); }
    int currentRow() { return list()->currentIndex().row(); }
    QString source() { return shell::editorText(control<QPlainTextEdit>("RichTextBox1")); }
    QString output() { return shell::editorText(control<QPlainTextEdit>("RichTextBox2")); }
    void setSource(const QString& text) {
        shell::setEditorText(control<QPlainTextEdit>("RichTextBox1"), text);
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    QStringList entries() {
        QStringList out;
        for (int i = 0; i < list()->model()->rowCount(); ++i)
            out << list()->model()->index(i, 0).data().toString();
        return out;
    }
    QString count() { return control<QLabel>("Label10")->text(); }
    QStringList lastMessages() { return messages.texts(); }
};

}  // namespace zv::test
