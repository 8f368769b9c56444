/*
 * Shows and edits Basic source with syntax colours, line numbers, breakpoints and the debugger's
 * current line. One scanner gives every character of a line its kind, and both the highlighter and
 * the test query read that result. The margin is a thin child widget that sends its painting and
 * clicks back to the editor, which holds the breakpoints and the execution line. Setters change
 * that state first and then ask for a repaint. Line numbers are 1-based throughout, while Qt's
 * text blocks count from 0, hence the many steps of one.
 */
#include "client/scripteditor/codeeditor.h"

#include "components/basic/engine.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtWidgets/QScrollBar>

namespace qel::scripteditor {

namespace {

// The set is built once, on first use, and shared by all editors. The scanner looks words up in
// lower case, so the engine's words have to be in lower case to match.
const QSet<QString>& keywordSet()
{
    static const QSet<QString> set = [] {
        const QStringList words = basic::Engine::keywords();
        return QSet<QString>(words.begin(), words.end());
    }();
    return set;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The kind of every character of a line, in one pass: strings in double
// quotes, comments from ' or a Rem word to the end, keywords, numbers.
std::vector<BasicHighlighter::Kind> scanLine(const QString& text)
{
    using Kind = BasicHighlighter::Kind;
    // Everything starts as Plain, so the scanner marks only what it recognises. Each line is
    // scanned alone, with no state carried over from the line before.
    std::vector<Kind> kinds(std::size_t(text.size()), Kind::Plain);
    int i = 0;
    const int n = int(text.size());
    auto mark = [&](int from, int to, Kind k) {
        for (int j = from; j < to; ++j)
            kinds[std::size_t(j)] = k;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (text[j] == QLatin1Char('"')) {
                    // A doubled quote inside a string is an escaped quote and does not end it. The
                    // text "a""b" is thus one string of six characters: the scan jumps from index
                    // 2 to 4 and stops after index 5. A string without a closing quote runs to the
                    // end of the line.
                    if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            mark(i, j, Kind::String);
            i = j;
        } else if (c == QLatin1Char('\'')) {
            mark(i, n, Kind::Comment);
            break;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            // The whole name is taken at once, so the digit in x1 is not coloured as a number and
            // a keyword inside a longer name is not found.
            while (j < n && isNameChar(text[j]))
                ++j;
            const QString word = text.mid(i, j - i).toLower();
            // A word right after a dot is a member's name. In obj.Rem the word starts no comment,
            // and a member named like a keyword stays plain.
            const bool member = i > 0 && text[i - 1] == QLatin1Char('.');
            if (word == QLatin1String("rem") && !member) {
                mark(i, n, Kind::Comment);
                break;
            }
            if (!member && keywordSet().contains(word))
                mark(i, j, Kind::Keyword);
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('&') && i + 1 < n && text[i + 1].toLower() == QLatin1Char('h'))) {
            // The first character is already accepted, so the loop takes the rest: 1.5 is one
            // number, and so is &HFF, where the ampersand counts only because an h follows it.
            int j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('.')))
                ++j;
            mark(i, j, Kind::Number);
            i = j;
        } else {
            ++i;
        }
    }
    return kinds;
}

const QColor kBreakpointColour(200, 30, 30);
const QColor kExecutionColour(255, 238, 150);
const QColor kMarginColour(240, 240, 240);

}  // namespace

// ---------------------------------------------------------------- BasicHighlighter

BasicHighlighter::BasicHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    m_keyword.setForeground(QColor(0, 0, 160));
    m_keyword.setFontWeight(QFont::Bold);
    m_string.setForeground(QColor(150, 30, 30));
    m_number.setForeground(QColor(0, 110, 110));
    m_comment.setForeground(QColor(0, 120, 0));
    m_comment.setFontItalic(true);
}

// Runs the same scan as the colouring, so a test sees what the user sees. A column outside the
// line answers Plain.
BasicHighlighter::Kind BasicHighlighter::kindAt(const QString& line, int column)
{
    const auto kinds = scanLine(line);
    return column >= 0 && column < int(kinds.size()) ? kinds[std::size_t(column)] : Kind::Plain;
}

// Joins neighbours of the same kind into one run and formats each run once. For x = "a" the runs
// are 0 to 3, plain, and 4 to 6, string. Plain runs keep the default format.
void BasicHighlighter::highlightBlock(const QString& text)
{
    const auto kinds = scanLine(text);
    int start = 0;
    const int n = int(kinds.size());
    while (start < n) {
        int end = start;
        while (end < n && kinds[std::size_t(end)] == kinds[std::size_t(start)])
            ++end;
        switch (kinds[std::size_t(start)]) {
        case Kind::Keyword: setFormat(start, end - start, m_keyword); break;
        case Kind::String: setFormat(start, end - start, m_string); break;
        case Kind::Number: setFormat(start, end - start, m_number); break;
        case Kind::Comment: setFormat(start, end - start, m_comment); break;
        case Kind::Plain: break;
        }
        start = end;
    }
}

// ---------------------------------------------------------------- the margin

namespace {
// Has no state of its own beyond the editor it belongs to, which is also its parent and so
// outlives it.
class Margin : public QWidget {
public:
    explicit Margin(CodeEditor* editor) : QWidget(editor), m_editor(editor) { setObjectName(QStringLiteral("margin")); }
    QSize sizeHint() const override { return QSize(m_editor->marginWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintMargin(event); }
    void mousePressEvent(QMouseEvent* event) override { m_editor->marginClicked(int(event->position().y())); }

private:
    CodeEditor* m_editor;
};
}  // namespace

// ---------------------------------------------------------------- CodeEditor

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    // The document is the highlighter's parent and deletes it, so no pointer is kept.
    new BasicHighlighter(document());
    // Must exist before the connections below, since their handlers use it.
    m_margin = new Margin(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateMarginWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateMargin);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::highlightLines);
    // The signals report only later changes, so the width and the shading are set once by hand for
    // the starting state.
    updateMarginWidth();
    highlightLines();
}

int CodeEditor::marginWidth() const
{
    int digits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    digits = qMax(digits, 3);
    const int mark = fontMetrics().height();
    return mark + 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeEditor::updateMarginWidth()
{
    // Only keeps the space free to the left of the text; the margin widget itself is placed in
    // resizeEvent.
    setViewportMargins(marginWidth(), 0, 0, 0);
}

// Keeps the margin in step with the text: a scroll by dy moves the painted pixels along, any other
// update repaints just the same strip.
void CodeEditor::updateMargin(const QRect& rect, int dy)
{
    if (dy)
        m_margin->scroll(0, dy);
    else
        m_margin->update(0, rect.y(), m_margin->width(), rect.height());
    // An update of the whole viewport can follow a change that affects the width, so it is worked
    // out again.
    if (rect.contains(viewport()->rect()))
        updateMarginWidth();
}

void CodeEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // No layout manages the margin, so it is placed by hand, inside the frame and as high as the
    // contents.
    m_margin->setGeometry(QRect(r.left(), r.top(), marginWidth(), r.height()));
}

// Draws on the margin widget, so it may be called only from that widget's paint event. It walks
// the blocks from the first visible one down and stops below the area to be painted.
void CodeEditor::paintMargin(QPaintEvent* event)
{
    QPainter painter(m_margin);
    painter.fillRect(event->rect(), kMarginColour);
    painter.setRenderHint(QPainter::Antialiasing);
    const int mark = fontMetrics().height();
    QTextBlock block = firstVisibleBlock();
    // Block positions are in viewport coordinates. They fit the margin too, because both start at
    // the same height.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            const int line = block.blockNumber() + 1;
            // The mark is inset by 2 pixels on each side: a font height of 16 gives a square of 12
            // by 12.
            const QRect markRect(2, top + 2, mark - 4, mark - 4);
            if (m_breakpoints.contains(line)) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(kBreakpointColour);
                painter.drawEllipse(markRect);
            }
            // Drawn after the dot, so on a line that has both the arrow lies on top.
            if (line == m_executionLine) {
                // An arrow pointing at the line.
                const QPointF arrow[] = {QPointF(markRect.left() + 1, markRect.top() + 1),
                                         QPointF(markRect.right(), markRect.center().y()),
                                         QPointF(markRect.left() + 1, markRect.bottom())};
                painter.setPen(QPen(Qt::black, 1));
                painter.setBrush(QColor(250, 210, 0));
                painter.drawPolygon(arrow, 3);
            }
            painter.setPen(Qt::darkGray);
            // The number is right-aligned in the space after the mark and ends 3 pixels before the
            // margin's edge.
            painter.drawText(mark, top, m_margin->width() - mark - 3, fontMetrics().height(), Qt::AlignRight,
                             QString::number(line));
        }
        block = block.next();
        // Heights are added up from block to block, so the old bottom must become the new top
        // before the next height is added.
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

void CodeEditor::marginClicked(int y)
{
    // Only the height of the click matters; x is 0 because the margin lies outside the viewport.
    const QTextBlock block = cursorForPosition(QPoint(0, y)).block();
    if (!block.isValid())
        return;
    const int line = block.blockNumber() + 1;
    const bool on = !m_breakpoints.contains(line);
    setBreakpoint(line, on);
    // Sent only for a click. setBreakpoint emits nothing, so code that sets breakpoints gets no
    // signal back.
    Q_EMIT breakpointToggled(line, on);
}

void CodeEditor::setBreakpoint(int line, bool on)
{
    if (on)
        m_breakpoints.insert(line);
    else
        m_breakpoints.remove(line);
    m_margin->update();
}

void CodeEditor::setExecutionLine(int line)
{
    // Stored before the cursor moves, because moving it runs highlightLines, which reads this
    // value. The call below is still needed when the cursor does not move or the line is cleared
    // with 0.
    m_executionLine = line;
    if (line > 0)
        goToLine(line);
    highlightLines();
    m_margin->update();
}

int CodeEditor::cursorLine() const
{
    return textCursor().blockNumber() + 1;
}

void CodeEditor::goToLine(int line, int offset, int selectLength)
{
    const QTextBlock block = document()->findBlockByNumber(qBound(1, line, blockCount()) - 1);
    QTextCursor c(block);
    // A block's length includes its line separator, so the last valid offset is one less. For "Dim
    // x" the length is 6, and an offset of 9 becomes 5.
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, qBound(0, offset, block.length() - 1));
    // The selection stays within the line: from offset 4 of "Dim x", a wanted length of 10 is cut
    // to 1.
    if (selectLength > 0)
        c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor,
                       qMin(selectLength, block.length() - 1 - c.positionInBlock()));
    setTextCursor(c);
    centerCursor();
}

// Hides the base class's find, hence the qualified calls. No case flag is passed, so upper and
// lower case match. A hit is left selected, and the next search goes on from there.
bool CodeEditor::find(const QString& text, bool backwards)
{
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (QPlainTextEdit::find(text, flags))
        return true;
    // Once more from the other end.
    const QTextCursor keep = textCursor();
    QTextCursor start(document());
    start.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    setTextCursor(start);
    if (QPlainTextEdit::find(text, flags))
        return true;
    // The second search started at one end of the document, so after a miss the user's cursor and
    // selection are put back.
    setTextCursor(keep);
    return false;
}

// Setting the list replaces the former one, so an empty list removes the shading once the debugger
// has gone on.
void CodeEditor::highlightLines()
{
    QList<QTextEdit::ExtraSelection> extras;
    if (m_executionLine > 0) {
        QTextEdit::ExtraSelection exec;
        exec.format.setBackground(kExecutionColour);
        // The cursor carries no selection; with this property the shading covers the full width of
        // its line.
        exec.format.setProperty(QTextFormat::FullWidthSelection, true);
        exec.cursor = QTextCursor(document()->findBlockByNumber(m_executionLine - 1));
        extras << exec;
    }
    setExtraSelections(extras);
}

}  // namespace qel::scripteditor
