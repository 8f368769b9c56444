#include "components/layout/layouttext.h"

#include "components/layout/layoutobject.h"
#include "components/layout/scriptwriter.h"
#include "platform/error.h"

#include <QtCore/QRegularExpression>

namespace qel::layout {

namespace {

const QLatin1String kDimDS("Dim DS As Object");
const QLatin1String kEndFunction("End Function");

// Length of the line break that starts at pos (0 when there is none).
int breakLengthAt(const QString& text, qsizetype pos)
{
    if (pos >= text.size())
        return 0;
    if (text.at(pos) == u'\r')
        return pos + 1 < text.size() && text.at(pos + 1) == u'\n' ? 2 : 1;
    return text.at(pos) == u'\n' ? 1 : 0;
}

// The position of the line break right before the first line that begins
// with start (without regard to case), or -1; *atStart is set when the text
// itself begins with it (no break in front).
qsizetype findLineStart(const QString& text, const QString& start, bool* atStart)
{
    *atStart = false;
    if (text.startsWith(start, Qt::CaseInsensitive)) {
        *atStart = true;
        return 0;
    }
    for (qsizetype at = text.indexOf(start, 0, Qt::CaseInsensitive); at > 0;
         at = text.indexOf(start, at + 1, Qt::CaseInsensitive)) {
        const QChar before = text.at(at - 1);
        if (before == u'\n')
            return at >= 2 && text.at(at - 2) == u'\r' ? at - 2 : at - 1;
        if (before == u'\r')
            return at - 1;
    }
    return -1;
}

// Cuts the block that begins at the line of start and ends with "End Function"
// and its line break. Without an "End Function" after start: everything from
// start on when cutToEnd, else nothing. A text following the block keeps a
// line break in front of it.
QString cutBlock(const QString& text, const QString& start, bool cutToEnd)
{
    bool atStart = false;
    const qsizetype from = findLineStart(text, start, &atStart);
    if (from < 0)
        return text;
    const int breakBefore = atStart ? 0 : breakLengthAt(text, from);
    const qsizetype end = text.indexOf(kEndFunction, from + breakBefore + start.size(), Qt::CaseInsensitive);
    if (end < 0)
        return cutToEnd ? text.left(from) : text;
    const qsizetype afterEnd = end + kEndFunction.size();
    const qsizetype rest = afterEnd + breakLengthAt(text, afterEnd);
    const QString before = text.left(from);
    const QString after = text.mid(rest);
    if (after.isEmpty())
        return before;
    // Keep the lines before and after apart.
    const QString joint = breakBefore ? text.mid(from, breakBefore) : QString();
    return before + joint + after;
}

void blankDimDS(QString& text)
{
    const qsizetype at = text.indexOf(kDimDS, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, kDimDS.size(), QString(kDimDS.size(), u' '));
}

int32_t wholeNumber(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    const int32_t n = t.toInt(&ok);
    if (!ok)
        raise(err::TypeMismatch, QStringLiteral("Layout"),
              QStringLiteral("A form reference is not a whole number: ") + t);
    return n;
}

// The one pattern of a form reference, on export and import alike: the
// member ".IDLinkForm" or ".lIDQELForms" in any case, then "=" with any
// spacing around it, then the value.
const QRegularExpression& referencePattern()
{
    static const QRegularExpression re(QStringLiteral("^(.*?)\\.(idlinkform|lidqelforms)\\s*=\\s*(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Applies f to every line of text and keeps the line breaks as they are.
QString mapLines(const QString& text, const std::function<QString(const QString&)>& f)
{
    QString out;
    out.reserve(text.size() + 64);
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        out += f(text.mid(pos, end - pos));
        const int br = breakLengthAt(text, end);
        out += text.mid(end, br);
        pos = end + br;
    }
    return out;
}

}  // namespace

const LayoutSectionNames& sectionNames(LayoutWindow window)
{
    static const LayoutSectionNames list{
        QStringLiteral("'******** Browser layout ************"),
        QStringLiteral("Public Function Browser_Layout() As Boolean"),
        QStringLiteral("Browser_Layout"),
        QStringLiteral("With DS"),
        QStringLiteral("Public Function MDI_Lst_Layout() As Boolean"),
        QStringLiteral("MDI_Lst_Layout"),
    };
    static const LayoutSectionNames sheet{
        QStringLiteral("'********* Document layout ***********"),
        QStringLiteral("Public Function Sheet_Layout() As Boolean"),
        QStringLiteral("Sheet_Layout"),
        QStringLiteral("With DS"),
        QStringLiteral("Public Function MDI_Dsh_Layout() As Boolean"),
        QStringLiteral("MDI_Dsh_Layout"),
    };
    static const LayoutSectionNames multi{
        QStringLiteral("'********* MultiDoc layout ***********"),
        QStringLiteral("Public Function MultiDoc_Layout() As Boolean"),
        QStringLiteral("MultiDoc_Layout"),
        QStringLiteral("With MD"),
        QString(),
        QString(),
    };
    switch (window) {
    case LayoutWindow::List: return list;
    case LayoutWindow::Sheet: return sheet;
    case LayoutWindow::MultiDoc: return multi;
    }
    return list;
}

QString lineEndingOf(const QString& text)
{
    if (!text.contains(QLatin1String("\r\n")) && text.contains(u'\n'))
        return QStringLiteral("\n");
    return QStringLiteral("\r\n");
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        lines << text.mid(pos, end - pos);
        pos = end + breakLengthAt(text, end);
    }
    return lines;
}

QString removeFunction(const QString& text, const QString& start)
{
    return cutBlock(text, start, false);
}

QString regenerateLayoutSection(const QString& text, LayoutWindow window, const LayoutObject& layout)
{
    const LayoutSectionNames& n = sectionNames(window);
    QString t = text;
    if (window != LayoutWindow::MultiDoc)
        blankDimDS(t);
    const QString eol = lineEndingOf(t);
    bool atStart = false;
    if (findLineStart(t, n.marker, &atStart) >= 0)
        t = cutBlock(t, n.marker, true);
    else
        t = cutBlock(t, n.function, false);   // a layout function written without its marker line
    t += eol + n.marker + eol + eol + n.function + eol + n.object + eol;
    t = layout.getScript(t, 1);
    t += QStringLiteral("End With") + eol + n.name + QStringLiteral(" = True") + eol + kEndFunction + eol;
    return t;
}

LayoutRun layoutRunCode(const QString& text, LayoutWindow window)
{
    const LayoutSectionNames& n = sectionNames(window);
    LayoutRun run;
    const QString eol = lineEndingOf(text);
    QString t = text;
    if (t.contains(n.function, Qt::CaseInsensitive)) {
        run.style = LayoutRun::NewStyle;
        run.function = n.name;
        if (window != LayoutWindow::MultiDoc) {
            blankDimDS(t);
            const LayoutWindow other = window == LayoutWindow::List ? LayoutWindow::Sheet : LayoutWindow::List;
            t = removeFunction(t, QStringLiteral("Public Function ") + sectionNames(other).oldName +
                                      QStringLiteral("()"));
        }
    } else if (window != LayoutWindow::MultiDoc && t.contains(n.oldFunction, Qt::CaseInsensitive)) {
        run.style = LayoutRun::OldStyle;
        run.function = n.oldName;
        const LayoutWindow other = window == LayoutWindow::List ? LayoutWindow::Sheet : LayoutWindow::List;
        t = removeFunction(t, QStringLiteral("Public Function ") + sectionNames(other).name + QStringLiteral("()"));
        if (!t.contains(kDimDS, Qt::CaseInsensitive))
            t += eol + kDimDS;
    } else {
        return run;
    }
    run.code = t + eol + QStringLiteral("Sub Main") + eol + run.function + eol + QStringLiteral("End Sub") + eol;
    return run;
}

std::optional<FormReference> formReference(const QString& line)
{
    const QRegularExpressionMatch m = referencePattern().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    FormReference r;
    r.before = m.captured(1);
    r.member = m.captured(2).compare(QLatin1String("idlinkform"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral(".IDLinkForm")
                   : QStringLiteral(".lIDQELForms");
    r.value = m.captured(3);
    return r;
}

QString exportFormReference(const QString& line, const std::function<std::optional<QString>(int32_t id)>& indexOfForm)
{
    const std::optional<FormReference> ref = formReference(line);
    if (!ref)
        return line;
    const int32_t id = wholeNumber(ref->value);
    const std::optional<QString> index = indexOfForm(id);
    return ref->before + ref->member + QStringLiteral(" = ") +
           ScriptWriter::textLiteral(index ? *index : QStringLiteral("Unknown form"));
}

QString exportFormReferences(const QString& text, const std::function<std::optional<QString>(int32_t id)>& indexOfForm)
{
    return mapLines(text, [&](const QString& line) { return exportFormReference(line, indexOfForm); });
}

QString importFormReferences(const QString& text, const std::function<int32_t(const QString& index)>& idOfForm)
{
    return mapLines(text, [&](const QString& line) -> QString {
        const std::optional<FormReference> ref = formReference(line);
        // Only the quoted form export writes is a reference to resolve; a
        // number is already a local ID.
        if (!ref || !ref->value.startsWith(u'"'))
            return line;
        // The string literal ("" stands for ").
        QString index;
        qsizetype i = 1;
        for (; i < ref->value.size(); ++i) {
            if (ref->value.at(i) == u'"') {
                if (i + 1 < ref->value.size() && ref->value.at(i + 1) == u'"') {
                    index += u'"';
                    ++i;
                    continue;
                }
                break;
            }
            index += ref->value.at(i);
        }
        if (i >= ref->value.size())
            return line;   // no closing quote: not a reference written by export
        return ref->before + ref->member + QStringLiteral(" = ") + QString::number(idOfForm(index));
    });
}

}  // namespace qel::layout
