/*
 * Walks one index forward through a text it only borrows, so that text must outlive the scanner.
 * atEnd() does the blank skipping for peek(), eat() and eatWord(), while word() and quoted() start
 * exactly at the index. A failed eat() or eatWord() passes the blanks and nothing more, so a
 * parser can try one token after another.
 */
#include "components/report/text_scanner.h"

#include <QtCore/QRegularExpression>

namespace qel::report {

bool TextScanner::atEnd()
{
    while (m_i < m_s.size() && m_s[m_i].isSpace())
        ++m_i;
    return m_i >= m_s.size();
}

QChar TextScanner::peek()
{
    return atEnd() ? QChar() : m_s[m_i];
}

bool TextScanner::eat(QLatin1String token)
{
    atEnd();
    if (!QStringView(m_s).mid(m_i).startsWith(token))
        return false;
    m_i += token.size();
    return true;
}

bool TextScanner::eatWord(const char* word)
{
    atEnd();
    const QLatin1String w(word);
    if (!QStringView(m_s).mid(m_i).startsWith(w, Qt::CaseInsensitive))
        return false;
    const qsizetype end = m_i + w.size();
    // Refuses a key word that merely begins a longer name: "or" is not taken from "Order", but it
    // is from "Or(".
    if (end < m_s.size() && (m_s[end].isLetterOrNumber() || m_s[end] == QLatin1Char('_')))
        return false;
    m_i = end;
    return true;
}

QString TextScanner::word()
{
    const qsizetype start = m_i;
    while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_')))
        ++m_i;
    return m_s.mid(start, m_i - start);
}

std::optional<QString> TextScanner::quoted()
{
    // Whatever character stands here becomes the quote, so the caller must already be on it.
    const QChar quote = m_s[m_i++];
    QString out;
    while (m_i < m_s.size()) {
        if (m_s[m_i] == quote) {
            if (m_i + 1 < m_s.size() && m_s[m_i + 1] == quote) {
                out += quote;
                m_i += 2;
                continue;
            }
            ++m_i;
            return out;
        }
        out += m_s[m_i++];
    }
    return std::nullopt;
}

bool TextScanner::isDottedName(const QString& name)
{
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    return kName.match(name).hasMatch();
}

QString TextScanner::shown() const
{
    constexpr qsizetype kShown = 80;
    return m_s.size() > kShown ? m_s.left(kShown) + QStringLiteral("...") : m_s;
}

}  // namespace qel::report
