// One sheet of the script editor: the text of a module with Basic syntax
// colouring and a margin that shows the line numbers, the breakpoints (a red
// dot; a click toggles one) and the line where the debugger stopped (an
// arrow, the line shaded).
#pragma once

#include <QtCore/QSet>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>
#include <QtWidgets/QPlainTextEdit>

#include <functional>

namespace qel::scripteditor {

// Colours Basic text: keywords, strings, numbers, comments (' and Rem).
class BasicHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum class Kind { Plain, Keyword, String, Number, Comment };

    explicit BasicHighlighter(QTextDocument* document);
    // The kind the colouring gives the character at a column of a line (tests).
    static Kind kindAt(const QString& line, int column);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_keyword;
    QTextCharFormat m_string;
    QTextCharFormat m_number;
    QTextCharFormat m_comment;
};

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodeEditor(QWidget* parent = nullptr);

    QString moduleName() const { return m_module; }
    void setModuleName(const QString& name) { m_module = name; }

    // Lines are 1-based.
    const QSet<int>& breakpoints() const { return m_breakpoints; }
    bool hasBreakpoint(int line) const { return m_breakpoints.contains(line); }
    void setBreakpoint(int line, bool on);
    // The line where the debugger stopped; 0: none.
    int executionLine() const { return m_executionLine; }
    void setExecutionLine(int line);
    // The line of the cursor.
    int cursorLine() const;
    // Puts the cursor on a line (and a 0-based offset in it), in view.
    void goToLine(int line, int offset = 0, int selectLength = 0);
    // Finds the text from the cursor on (wrapping once); false when absent.
    bool find(const QString& text, bool backwards = false);

    // The margin's width and its painting.
    int marginWidth() const;
    QWidget* margin() const { return m_margin; }
    void paintMargin(QPaintEvent* event);
    // A click in the margin at a y position toggles the breakpoint of that line.
    void marginClicked(int y);

Q_SIGNALS:
    // The user toggled a breakpoint (the margin or F9).
    void breakpointToggled(int line, bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMarginWidth();
    void updateMargin(const QRect& rect, int dy);
    void highlightLines();

    QString m_module;
    QWidget* m_margin = nullptr;
    QSet<int> m_breakpoints;
    int m_executionLine = 0;
};

}  // namespace qel::scripteditor
