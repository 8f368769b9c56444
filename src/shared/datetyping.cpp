#include "shared/datetyping.h"

#include "shared/uistrings.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <vector>

namespace qel {

namespace {

// The letters of a date pattern's parts in the user's language.
namespace datetext {
constexpr int Day = 1900;     // "dd"
constexpr int Month = 1901;   // "mm"
constexpr int Year = 1902;    // "yyyy"
}  // namespace datetext

constexpr int DayLength = 2;
constexpr int MonthLength = 2;
constexpr int YearLength = 4;

int lengthOf(char kind)
{
    return kind == 'y' ? YearLength : (kind == 'm' ? MonthLength : DayLength);
}

bool isSeparatorKey(int key)
{
    return key == ',' || key == '-' || key == '.' || key == '/';
}

// A year of one or two digits: 2000-2049 or 1950-1999.
int fullYear(int year, int digits)
{
    if (digits > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

// A year as written: one or two digits are 2000-2049 or 1950-1999, four
// digits the year itself from 1000 on; anything else (three digits, a year
// with leading zeros such as 0026) is no year a user means.
std::optional<int> yearOf(const QString& digits)
{
    if (digits.size() <= 2)
        return fullYear(digits.toInt(), int(digits.size()));
    if (digits.size() != 4 || digits.at(0) == QLatin1Char('0'))
        return std::nullopt;
    return digits.toInt();
}

// The month a word names: the long or short month name (a closing "." and
// case aside) in English or one of the program's languages; 0 for any other
// word.
int monthOfName(const QString& word)
{
    static const std::vector<std::pair<QString, int>> names = [] {
        std::vector<std::pair<QString, int>> all;
        for (const char* code : {"en", "et", "lv", "fi"}) {
            const QLocale locale{QLatin1String(code)};
            for (int m = 1; m <= 12; ++m)
                for (QLocale::FormatType form : {QLocale::LongFormat, QLocale::ShortFormat})
                    for (const QString& name : {locale.monthName(m, form), locale.standaloneMonthName(m, form)}) {
                        QString key = name.toLower();
                        while (key.endsWith(QLatin1Char('.')))
                            key.chop(1);
                        if (!key.isEmpty())
                            all.emplace_back(key, m);
                    }
        }
        return all;
    }();
    QString key = word.toLower();
    while (key.endsWith(QLatin1Char('.')))
        key.chop(1);
    for (const auto& [name, month] : names)
        if (name == key)
            return month;
    return 0;
}

bool isDateSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char(',')
           || c.isSpace();
}

}  // namespace

// The numbers of a date text in their order and the month a month name
// gives (0: none). Numbers and words stand between separators (". / - ,"
// and blanks; a name may end with "."); a word that is no month name, a
// second name or any other character makes no date.
std::optional<DatePattern::DateParts> DatePattern::splitDate(const QString& text)
{
    DateParts out;
    int i = 0;
    const int n = int(text.size());
    bool separated = true;
    while (i < n) {
        const QChar c = text.at(i);
        const auto digit = [](QChar d) { return d >= QLatin1Char('0') && d <= QLatin1Char('9'); };
        if (isDateSeparator(c)) {
            if (i == 0)
                return std::nullopt;
            separated = true;
            ++i;
            continue;
        }
        if (!separated)
            return std::nullopt;
        int end = i;
        if (digit(c)) {
            while (end < n && digit(text.at(end)))
                ++end;
            out.numbers << text.mid(i, end - i);
        } else if (c.isLetter()) {
            while (end < n && text.at(end).isLetter())
                ++end;
            const bool dotted = end < n && text.at(end) == QLatin1Char('.');
            const int month = monthOfName(text.mid(i, end - i));
            if (month == 0 || out.month != 0)
                return std::nullopt;
            out.month = month;
            if (dotted)
                ++end;
        } else {
            return std::nullopt;
        }
        separated = false;
        i = end;
    }
    // Nothing may close the text but a number or a name.
    if (n == 0 || separated)
        return std::nullopt;
    return out;
}

namespace {

DatePattern& programPattern()
{
    static DatePattern p = DatePattern::fromLocale(QLocale::system());
    return p;
}

}  // namespace

DateEditor::~DateEditor() = default;

// --- the pattern -----------------------------------------------------------------------------------------

DatePattern::DatePattern()
{
    build(QStringLiteral("dmy"), QLatin1Char('.'));
}

void DatePattern::build(const QString& order, QChar sep)
{
    m_sep = sep;
    m_text.clear();
    int pos = 0;
    for (int i = 0; i < 3; ++i) {
        const char kind = order.at(i).toLatin1();
        const int length = lengthOf(kind);
        m_parts[std::size_t(i)] = Part{pos, length, kind};
        if (i > 0)
            m_text += sep;
        m_text += QString(length, QLatin1Char(kind == 'y' ? 'y' : (kind == 'm' ? 'm' : 'd')));
        pos += length + 1;
    }
}

std::optional<DatePattern> DatePattern::fromRegionalText(const QString& text)
{
    QString t = text;
    const int d = t.indexOf(QLatin1String("31"));
    const int y = t.indexOf(QLatin1String("1899"));
    // "12" is looked for outside the year.
    int m = -1;
    for (int from = 0; (m = t.indexOf(QLatin1String("12"), from)) >= 0; from = m + 1)
        if (y < 0 || m + 2 <= y || m >= y + 4)
            break;
    if (d < 0 || m < 0 || y < 0)
        return std::nullopt;
    // The separator: the first character between the parts.
    const int first = std::min({d, m, y});
    const int firstEnd = first == y ? y + 4 : first + 2;
    if (firstEnd >= t.size())
        return std::nullopt;
    const QChar sep = t.at(firstEnd);
    if (sep.isLetterOrNumber())
        return std::nullopt;
    QString order;
    std::array<std::pair<int, char>, 3> at{{{d, 'd'}, {m, 'm'}, {y, 'y'}}};
    std::sort(at.begin(), at.end());
    for (const auto& [pos, kind] : at)
        order += QLatin1Char(kind);
    DatePattern p;
    p.build(order, sep);
    return p;
}

DatePattern DatePattern::fromLocale(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    QChar sep;
    bool names = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {   // quoted text
            const int close = format.indexOf(QLatin1Char('\''), i + 1);
            i = close < 0 ? format.size() : close + 1;
            continue;
        }
        int run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        const char lc = c.toLatin1();
        if (lc == 'd' || lc == 'M' || lc == 'y') {
            const char kind = lc == 'M' ? 'm' : lc;
            if ((kind == 'm' || kind == 'd') && run >= 3)
                names = true;   // month or weekday names
            else if (!order.contains(QLatin1Char(kind)))
                order += QLatin1Char(kind);
        } else if (sep.isNull() && !order.isEmpty() && !c.isSpace() && !c.isLetterOrNumber()) {
            sep = c;
        }
        i += run;
    }
    DatePattern p;
    const bool usable = !names && order.size() == 3
                        && (sep == QLatin1Char('.') || sep == QLatin1Char('/') || sep == QLatin1Char('-'));
    if (usable)
        p.build(order, sep);
    else
        p.build(QStringLiteral("ymd"), QLatin1Char('-'));
    return p;
}

const DatePattern& DatePattern::current()
{
    return programPattern();
}

void DatePattern::setCurrent(const DatePattern& pattern)
{
    programPattern() = pattern;
}

int DatePattern::partAt(int caret) const
{
    for (int i = 0; i < 2; ++i)
        if (caret < m_parts[std::size_t(i) + 1].start)
            return i;
    return caret <= m_parts[2].end() ? 2 : -1;
}

QString DatePattern::format(const QDate& date) const
{
    QString out = m_text;
    for (const Part& p : m_parts) {
        const int value = p.kind == 'y' ? date.year() : (p.kind == 'm' ? date.month() : date.day());
        out.replace(p.start, p.length, QStringLiteral("%1").arg(value, p.length, 10, QLatin1Char('0')));
    }
    return out;
}

QString DatePattern::placeholder() const
{
    QString out = m_text;
    // From the last part back, so that the parts before keep their places.
    for (auto p = m_parts.rbegin(); p != m_parts.rend(); ++p) {
        const int id = p->kind == 'y' ? datetext::Year : (p->kind == 'm' ? datetext::Month : datetext::Day);
        out.replace(p->start, p->length, UIStrings::GetUIString(id));
    }
    return out;
}

std::optional<QDateTime> DatePattern::parse(const QString& input, const QDate& today) const
{
    QString text = input.trimmed();
    QTime time(0, 0);
    // A time after a blank: h:m or h:m:s.
    if (const int colon = text.indexOf(QLatin1Char(':')); colon >= 0) {
        const int blank = text.lastIndexOf(QLatin1Char(' '), colon);
        if (blank < 0)
            return std::nullopt;
        static const QRegularExpression timeRx(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
        const auto m = timeRx.match(text.mid(blank + 1).trimmed());
        if (!m.hasMatch())
            return std::nullopt;
        time = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
        if (!time.isValid())
            return std::nullopt;
        text = text.left(blank).trimmed();
    }
    const std::optional<DateParts> parts = splitDate(text);
    if (!parts)
        return std::nullopt;
    // The numbers stand in the pattern's order of the parts they fill: all
    // three, or without the month when a name gives it, or day and month of
    // this year.
    std::vector<char> order;
    for (const Part& p : m_parts)
        if (parts->month == 0 || p.kind != 'm')
            order.push_back(p.kind);
    const std::size_t count = std::size_t(parts->numbers.size());
    if (count + 1 == order.size())
        order.erase(std::find(order.begin(), order.end(), 'y'));
    if (count != order.size())
        return std::nullopt;
    int day = 0, month = parts->month, year = today.year();
    for (std::size_t i = 0; i < count; ++i) {
        const QString& n = parts->numbers[i];
        switch (order[i]) {
        case 'd':
        case 'm':
            if (n.size() > 2)
                return std::nullopt;
            (order[i] == 'd' ? day : month) = n.toInt();
            break;
        default:
            if (const std::optional<int> y = yearOf(n))
                year = *y;
            else
                return std::nullopt;
            break;
        }
    }
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return QDateTime(d, time);
}

std::optional<QString> DatePattern::completePart(int part, const QString& digits) const
{
    if (part < 0 || part > 2 || digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (!c.isDigit())
            return std::nullopt;
    const Part& p = m_parts[std::size_t(part)];
    if (digits.size() > p.length)
        return std::nullopt;
    if (p.kind == 'y' && digits.size() <= 2)
        return QString::number(fullYear(digits.toInt(), int(digits.size())));
    return QString(p.length - int(digits.size()), QLatin1Char('0')) + digits;
}

// --- typing -----------------------------------------------------------------------------------------------

DateTyping::DateTyping() = default;

DateTyping::DateTyping(Options options) : m_options(options) {}

const DatePattern& DateTyping::pattern() const
{
    return m_pattern ? *m_pattern : DatePattern::current();
}

QDate DateTyping::today() const
{
    return m_today ? m_today() : QDate::currentDate();
}

QString DateTyping::todayText() const
{
    return pattern().format(today());
}

int DateTyping::sepPos(int which) const
{
    if (m_options.fixedSeparatorPositions)
        return which == 1 ? 2 : 5;
    return which == 1 ? pattern().sepPos1() : pattern().sepPos2();
}

void DateTyping::selectToEnd(DateEditor& e) const
{
    e.setSelectionLength(std::max(0, int(e.text().size()) - e.caret()));
}

// Writes a date of the typing's own: editing on, the text, the caret, the
// rest (or the whole text) selected, then the owner's change handling.
void DateTyping::writeDate(DateEditor& e, const QString& text, int caret, bool wholeSelected)
{
    e.beginEditing();
    e.setText(text);
    e.setCaret(caret);
    if (wholeSelected)
        e.setSelectionLength(int(text.size()));
    else
        selectToEnd(e);
}

void DateTyping::keyPress(DateEditor& e, int& key)
{
    const QString text = e.text();
    const int caret = e.caret();
    const int sel = e.selectionLength();
    const QString selText = e.selectedText();
    const DatePattern& pat = pattern();
    const QChar sep = pat.separator();
    const bool whole = sel > 0 && selText.compare(text, Qt::CaseInsensitive) == 0;
    m_keyText = text;
    m_keyCaret = caret;
    m_keySelection = sel;

    if (key == CtrlD) {
        writeDate(e, todayText(), 0, true);
        key = 0;
        e.changed();
        return;
    }
    if (key == Backspace && m_options.backspaceRule) {
        // One character back; the change step then puts the rest back, selected.
        m_snapshot = text;
        m_snapshotSelection = 0;
        if (caret > 1) {
            e.setCaret(caret - 1);
            selectToEnd(e);
        } else if (caret == 1) {
            e.setText(text);
            e.setCaret(0);
            e.setSelectionLength(int(text.size()));
        } else {
            // At the start: a selection removed by the key empties the text.
            m_snapshot.clear();
        }
        m_keyText = e.text();
        m_keyCaret = e.caret();
        m_keySelection = e.selectionLength();
        m_pending = true;
        m_backspace = true;
        e.changed();
        return;
    }
    const int step = key == '+' || key == 'k' ? 1 : (key == '-' || key == 'm' ? -1 : 0);
    if (whole && step != 0) {
        QString next = text;
        if (const auto d = pat.parse(text, today()))
            next = pat.format(d->date().addDays(step));
        writeDate(e, next, 0, true);
        key = 0;
        e.changed();
        return;
    }
    if (isSeparatorKey(key)) {
        const std::array<DatePattern::Part, 3>& parts = pat.parts();
        if (text.isEmpty()) {
            writeDate(e, todayText(), parts[1].start, false);
            key = 0;
            e.changed();
            return;
        }
        if (caret > 1 && QString(text.at(caret - 1)).compare(QString(sep), Qt::CaseInsensitive) == 0) {
            key = 0;
            e.changed();
            return;
        }
        if (selText.startsWith(sep, Qt::CaseInsensitive)) {
            e.setCaret(caret + 1);
            selectToEnd(e);
            key = 0;
            e.changed();
            return;
        }
        if (sel == 0) {
            m_snapshot = text;
            m_snapshotSelection = 0;
            m_pending = true;
            m_backspace = false;
            return;
        }
        const int p = pat.partAt(caret);
        if (p >= 0 && p < 2) {
            const DatePattern::Part& part = parts[std::size_t(p)];
            const int toEnd = part.end() - caret;
            const bool sepAfterPart = selText.size() > toEnd && selText.at(toEnd) == sep;
            if (sepAfterPart && caret > part.start) {
                // Some digits of the part typed: they are completed (a day or
                // month of one digit gets its leading zero) and the caret
                // moves on to the next part.
                if (const auto done = pat.completePart(p, text.mid(part.start, caret - part.start))) {
                    QString next = text.left(part.start) + *done + text.mid(part.end());
                    if (const auto d = pat.parse(next, today()))
                        next = pat.format(d->date());
                    writeDate(e, next, parts[std::size_t(p) + 1].start, false);
                    key = 0;
                    e.changed();
                    return;
                }
            } else if (sepAfterPart && caret == part.start) {
                // At the start of a part: the part stays, the caret moves on.
                e.setCaret(parts[std::size_t(p) + 1].start);
                selectToEnd(e);
                key = 0;
                e.changed();
                return;
            }
        }
        if (!selText.contains(sep))
            key = 0;
        return;
    }
    // Past the date, letters and blanks are refused: a blank would let a
    // typed name leave a date behind that reads as another one.
    if (caret >= int(pat.text().size()) || key > '?' || key == ' ') {
        key = 0;
        return;
    }
    m_snapshot = text.isEmpty() || text.endsWith(sep) ? todayText() : text;
    m_snapshotSelection = sel;
    m_pending = true;
    m_backspace = false;
}

void DateTyping::change(DateEditor& e)
{
    if (m_busy || !m_pending)
        return;
    m_pending = false;
    m_busy = true;
    struct Clear {
        bool& b;
        ~Clear() { b = false; }
    } clear{m_busy};

    QString str = e.text();
    if (m_snapshotSelection >= 1) {
        if (!m_options.rearmAfterSelection)
            return;
        // An editor that removes the selection and inserts the character in
        // two changes: this is the removal; the insertion completes.
        const QString removed = m_keyText.left(m_keyCaret) + m_keyText.mid(m_keyCaret + m_keySelection);
        if (str == removed && e.selectionLength() == 0) {
            m_pending = true;
            m_snapshotSelection = 0;
            return;
        }
        // An editor that replaced the selection at once: complete now.
    }
    if (e.selectionLength() > 0 || e.caret() != int(str.size()))
        return;
    if (m_snapshot.size() < str.size()) {
        // Typed past the end of the date: the text stays as typed.
        e.setCaret(int(str.size()));
        m_snapshotSelection = 0;
        return;
    }
    const QChar sep = pattern().separator();
    const int caret = e.caret();
    // After Backspace no separator is put back, so the caret can step back over one.
    if (!m_backspace && (str.isEmpty() || str.back() != sep) && (caret == sepPos(1) || caret == sepPos(2)))
        str += sep;
    const int newCaret = int(str.size());
    m_snapshotSelection = std::max(0, int(m_snapshot.size()) - int(str.size()));
    e.setText(str + m_snapshot.right(m_snapshotSelection));
    e.setCaret(newCaret);
    e.setSelectionLength(m_snapshotSelection);
}

// --- a line editor -------------------------------------------------------------------------------------

QString LineDateEditor::text() const
{
    return m_edit.text();
}

void LineDateEditor::setText(const QString& text)
{
    m_edit.setText(text);
}

int LineDateEditor::caret() const
{
    return m_edit.hasSelectedText() ? m_edit.selectionStart() : m_edit.cursorPosition();
}

void LineDateEditor::setCaret(int position)
{
    m_edit.setCursorPosition(position);
}

int LineDateEditor::selectionLength() const
{
    return m_edit.hasSelectedText() ? int(m_edit.selectedText().size()) : 0;
}

void LineDateEditor::setSelectionLength(int length)
{
    const int start = caret();
    if (length > 0)
        m_edit.setSelection(start, length);
    else
        m_edit.setCursorPosition(start);
}

LineDateTyping::LineDateTyping(QLineEdit& edit, bool filterKeys, DateTyping::Options options)
    : QObject(&edit), m_adapter(edit), m_typing(options)
{
    connect(&edit, &QLineEdit::textChanged, this, [this] { m_typing.change(m_adapter); });
    if (filterKeys)
        edit.installEventFilter(this);
}

bool LineDateTyping::key(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers chord = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrlD = event.key() == Qt::Key_D && chord == Qt::ControlModifier;
    if (chord && !ctrlD)
        return false;
    int code = 0;
    if (event.key() == Qt::Key_Backspace)
        code = DateTyping::Backspace;
    else if (ctrlD)
        code = DateTyping::CtrlD;
    else if (event.text().size() == 1 && event.text().at(0).unicode() >= 32)
        code = event.text().at(0).unicode();
    if (code == 0)
        return false;
    m_typing.keyPress(m_adapter, code);
    // Ctrl+D wrote today itself; a key set to 0 was consumed or refused.
    return code == 0 || ctrlD;
}

bool LineDateTyping::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return key(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

}  // namespace qel
