// Dates at the widget boundary: the program-wide date pattern taken from the
// user's regional settings, reading and writing dates in it, and the typing
// of a date into a text editor (the grid's date cells, the document header,
// the input box and the find dialog).
//
// The pattern always shows the day and month with two digits and the year
// with four, in the order and with the separator of the regional short date
// ("dd.mm.yyyy", "mm/dd/yyyy", the ISO order "yyyy-mm-dd" of many Linux
// locales and of the C locale).
//
// The typing is a small state machine over an editor interface: digits
// overwrite the date part by part and the rest of the date is completed from
// the previous text or today's date and left selected for overtyping; a
// separator key moves on to the next part (padding a part of one digit);
// Ctrl+D enters today; "+" and "-" step a fully selected date by one day;
// Backspace steps back one character without losing the rest of the date.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;

namespace qel {

class DatePattern {
public:
    // One part of the pattern: where it stands and what it holds.
    struct Part {
        int start = 0;
        int length = 0;
        char kind = 'd';   // 'd' day, 'm' month, 'y' year
        int end() const { return start + length; }
    };

    // "dd.mm.yyyy".
    DatePattern();
    // The pattern of a regional short-date text of 31 December 1899 ("31.12.1899",
    // "12/31/1899", "1899-12-31"): "31" becomes "dd", "12" "mm" and "1899"
    // "yyyy". A text without those parts (two-digit years, month names) gives
    // nullopt.
    static std::optional<DatePattern> fromRegionalText(const QString& text);
    // The pattern of a locale's short date format: the order of day, month and
    // year and the first separator; day and month with two digits and the year
    // with four whatever the format says. A format that names months or has no
    // separator gives the ISO pattern "yyyy-mm-dd".
    static DatePattern fromLocale(const QLocale& locale);
    // The program-wide pattern (the system locale's until set).
    static const DatePattern& current();
    static void setCurrent(const DatePattern& pattern);

    const QString& text() const { return m_text; }
    QChar separator() const { return m_sep; }
    // The caret positions after which the first and second separator stand
    // (2 and 5 for "dd.mm.yyyy", 4 and 7 for "yyyy-mm-dd").
    int sepPos1() const { return m_parts[1].start - 1; }
    int sepPos2() const { return m_parts[2].start - 1; }
    const std::array<Part, 3>& parts() const { return m_parts; }
    // The part in which a caret position lies (a separator belongs to the part
    // before it); -1 past the pattern.
    int partAt(int caret) const;

    QString format(const QDate& date) const;
    // The pattern as the user reads it in the program's current language:
    // the order and separators of the pattern, each part spelled with the
    // language's letters ("pp.kk.aaaa" in Estonian, "vvvv-kk-pp" in Finnish).
    QString placeholder() const;
    // A date (with an optional time "hh:mm[:ss]" after a blank) in the pattern's
    // order: three numbers between any of ". / - ," or blanks, or day and year
    // around a month name (English or a language of the program, long or
    // short: "14 Dec 2025", "14. detsember 2025"); a year of one or two digits
    // is 2000-2049 or 1950-1999, one of four digits the year from 1000 on, any
    // other year (three digits, 0026) no year; without a year the date is of
    // the current year. Other words make no date. nullopt when the text is no
    // date.
    std::optional<QDateTime> parse(const QString& text, const QDate& today = QDate::currentDate()) const;
    // The part's digits completed: day and month padded to two digits, a year
    // of one or two digits by the two-digit rule; nullopt for no digits.
    std::optional<QString> completePart(int part, const QString& digits) const;

private:
    struct DateParts {
        QStringList numbers;   // digits, in the order written
        int month = 0;         // given by a name; 0 none
    };
    static std::optional<DateParts> splitDate(const QString& text);
    void build(const QString& order, QChar sep);   // order: three of 'd', 'm', 'y'

    QString m_text;
    QChar m_sep;
    std::array<Part, 3> m_parts;
};

// What the typing needs of a text editor. In the grid it is the cell editor
// of the current cell.
class DateEditor {
public:
    virtual ~DateEditor();
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Caret position, counted from 0.
    virtual int caret() const = 0;
    virtual void setCaret(int position) = 0;
    // The selection runs from the caret forwards.
    virtual int selectionLength() const = 0;
    virtual void setSelectionLength(int length) = 0;
    virtual QString selectedText() const { return text().mid(caret(), selectionLength()); }
    // The grid switches its cell editing on before the typing writes a date.
    virtual void beginEditing() {}
    // The owner's own change handling, called after every change the key step
    // made to the text itself.
    virtual void changed() {}
};

class DateTyping {
public:
    struct Options {
        // The grid, header and input box: Backspace keeps the rest of the
        // date; a typed character that replaced a selection is completed at
        // the following change notice.
        bool backspaceRule = true;
        bool rearmAfterSelection = true;
        // The find dialog's fixed caret positions 2 and 5 for the separators.
        bool fixedSeparatorPositions = false;
    };

    // Character codes the key step knows.
    static constexpr int CtrlD = 4;
    static constexpr int Backspace = 8;

    DateTyping();
    explicit DateTyping(Options options);

    // The key step (DF_KeyPress): sees a typed character before the editor
    // does; sets keyAscii to 0 when it consumes or refuses it.
    void keyPress(DateEditor& editor, int& keyAscii);
    // The change step (DF_Change): after every change notice of the editor.
    void change(DateEditor& editor);

    // Tests give the day and the pattern; otherwise today and the program's pattern.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    void setPattern(std::optional<DatePattern> pattern) { m_pattern = std::move(pattern); }
    bool pending() const { return m_pending; }

private:
    const DatePattern& pattern() const;
    QDate today() const;
    QString todayText() const;
    int sepPos(int which) const;
    void writeDate(DateEditor& e, const QString& text, int caret, bool wholeSelected);
    void selectToEnd(DateEditor& e) const;

    Options m_options;
    std::function<QDate()> m_today;
    std::optional<DatePattern> m_pattern;
    bool m_pending = false;
    QString m_snapshot;
    int m_snapshotSelection = 0;
    // The editor as the last key found it (to tell the removal of a selection
    // from the insertion that replaces it).
    QString m_keyText;
    int m_keyCaret = 0;
    int m_keySelection = 0;
    bool m_backspace = false;   // the armed change follows a Backspace
    bool m_busy = false;
};

// The date typing's view of a line editor.
class LineDateEditor : public DateEditor {
public:
    explicit LineDateEditor(QLineEdit& edit) : m_edit(edit) {}
    QString text() const override;
    void setText(const QString& text) override;
    int caret() const override;
    void setCaret(int position) override;
    int selectionLength() const override;
    void setSelectionLength(int length) override;

private:
    QLineEdit& m_edit;
};

// The date typing of a line editor (a child of it): the change step after
// every change of its text; the key step for the keys its owner hands to
// key(), or, when it filters the keys, for every key the editor gets.
class LineDateTyping : public QObject {
public:
    LineDateTyping(QLineEdit& edit, bool filterKeys, DateTyping::Options options = {});

    // The key step for a key of the editor: Backspace, Ctrl+D and printable
    // characters typed without Ctrl, Alt or Meta; other keys are the
    // editor's own (Ctrl+A, Ctrl+C, the arrows). True when the typing
    // consumed the key: the editor must not see it.
    bool key(const QKeyEvent& event);
    DateTyping& typing() { return m_typing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineDateEditor m_adapter;
    DateTyping m_typing;
};

}  // namespace qel
