/*
 * Tests the editor helpers: setEditorText loads text without undo history, editorText reads it
 * back with CRLF paragraph breaks, and replaceEditorText swaps the whole text as one undoable
 * edit.
 */
#include "shell/EditorText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

using namespace zv::shell;

class TestEditorText : public QObject {
    Q_OBJECT

private slots:
    // Each row must survive both loading and replacing unchanged, including an empty last
    // paragraph after a trailing CRLF, no-break spaces, trailing spaces and tabs.
    void roundTrip_keepsTextWithCrLfBreaks_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("three paragraphs and an empty last one")
            << QStringLiteral("一，二\r\n三\r\n\"四\" \r\n");
        QTest::newRow("no-break space survives") << QStringLiteral("a\u00a0b");
        QTest::newRow("trailing spaces") << QStringLiteral("x  ");
        QTest::newRow("empty paragraphs") << QStringLiteral("\r\n\r\n");
        QTest::newRow("tab") << QStringLiteral("a\tb");
    }
    void roundTrip_keepsTextWithCrLfBreaks() {
        QFETCH(QString, text);
        QPlainTextEdit editor;
        setEditorText(&editor, text);
        QCOMPARE(editorText(&editor), text);
        // Replacing with a different text first makes the second replacement really write the
        // row's text, instead of finding it already there.
        replaceEditorText(&editor, u"x\r\ny");
        replaceEditorText(&editor, text);
        QCOMPARE(editorText(&editor), text);
    }

    void replaceEditorText_isOneEditThatUndoes() {
        QPlainTextEdit editor;
        setEditorText(&editor, u"原文\r\n第二段");
        QVERIFY(!editor.document()->isUndoAvailable());  // setting anew keeps no history
        replaceEditorText(&editor, u"新的\r\n文字\r\n");
        QCOMPARE(editorText(&editor), QStringLiteral("新的\r\n文字\r\n"));
        // One undo returns to the loaded text, and after it no step remains, so the replacement
        // was a single edit.
        editor.undo();
        QCOMPARE(editorText(&editor), QStringLiteral("原文\r\n第二段"));
        QVERIFY(!editor.document()->isUndoAvailable());
    }

    void setEditorText_makesLoneBreaksParagraphBreaks() {
        QPlainTextEdit editor;
        // A lone LF and a lone CR each start a new paragraph and are read back as CRLF, giving
        // three blocks.
        setEditorText(&editor, u"a\nb\rc");
        QCOMPARE(editorText(&editor), QStringLiteral("a\r\nb\r\nc"));
        QCOMPARE(editor.blockCount(), 3);
    }
};

QTEST_MAIN(TestEditorText)
#include "TestEditorText.moc"
