// The reading position in a formula or selection text, and the pieces both
// languages share: blanks, operators, key words, quoted texts and dotted
// names.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace qel::report {

class TextScanner {
public:
    explicit TextScanner(const QString& text) : m_s(text) {}

    const QString& text() const { return m_s; }
    qsizetype pos() const { return m_i; }
    void setPos(qsizetype pos) { m_i = pos; }
    // Skips blanks; whether the text ends there.
    bool atEnd();
    // The character at the position after blanks ('\0' at the end).
    QChar peek();
    QChar at(qsizetype i) const { return i < m_s.size() ? m_s[i] : QChar(); }
    // The text from the position, at most n characters.
    QString rest(qsizetype n) const { return m_s.mid(m_i, n); }

    // After blanks: takes the token when the text goes on with it.
    bool eat(QLatin1String token);
    // After blanks: takes a key word (case ignored) when it stands as a whole word.
    bool eatWord(const char* word);
    // A name's letters, digits and "_" from the position.
    QString word();
    // A text in the quote at the position, a doubled quote standing for one;
    // nullopt when it is not closed.
    std::optional<QString> quoted();

    // Whether the text is a name or names joined by "." (letters, digits, "_").
    static bool isDottedName(const QString& name);

    // The text as a fault names it: a long one by its start.
    QString shown() const;

    // One level of a parser's nesting (brackets, signs, Not, arguments)
    // while it lives: a text from a report file nesting deeper than any
    // report needs is refused before it can exhaust the stack. tooDeep
    // throws the parser's own fault.
    static constexpr int kMaxNesting = 200;
    class Nested {
    public:
        template <class TooDeep>
        Nested(TextScanner& sc, TooDeep&& tooDeep) : m_sc(sc)
        {
            if (++m_sc.m_nesting > kMaxNesting) {
                --m_sc.m_nesting;
                tooDeep();
            }
        }
        ~Nested() { --m_sc.m_nesting; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        TextScanner& m_sc;
    };

private:
    const QString& m_s;
    qsizetype m_i = 0;
    int m_nesting = 0;
};

}  // namespace qel::report
