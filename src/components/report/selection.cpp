#include "components/report/selection.h"

#include "components/report/report_errors.h"

#include <QtCore/QDate>

#include <cmath>

namespace qel::report {

QString sqlLiteral(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return QStringLiteral("NULL");
    case Variant::Kind::Boolean:
        return v.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Kind::Date: {
        const QDate d = QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDate())));
        return QLatin1Char('#') + d.toString(Qt::ISODate) + QLatin1Char('#');
    }
    case Variant::Kind::String: {
        QString s = v.stringRef();
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    default:
        break;
    }
    if (v.isNumericKind()) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            err::fail(err::BadSelection, QStringLiteral("a number out of range"));
        return QString::number(d, 'g', 15);
    }
    err::fail(err::BadSelection, QStringLiteral("a value of the kind %1 cannot be selected on").arg(v.typeName()));
}

QString idListCondition(const QString& keyColumn, const std::vector<int32_t>& ids)
{
    if (ids.empty())
        return QStringLiteral("1=0");
    QString out = keyColumn + QStringLiteral(" IN (");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(ids[i]);
    }
    return out + QLatin1Char(')');
}

namespace {

// Recursive descent over the selection text, writing the condition as it goes.
class SelectionParser {
public:
    SelectionParser(const QString& text, PathJoins& joins, const ParameterValues& params)
        : m_s(text), m_joins(joins), m_params(params)
    {
    }

    QString parse()
    {
        skip();
        if (m_i >= m_s.size())
            return QString();
        QString out = parseOr();
        skip();
        if (m_i < m_s.size())
            fault(QStringLiteral("\"%1\" is not expected").arg(m_s.mid(m_i, 12)));
        return out;
    }

private:
    enum class OperandKind { Field, Value };
    struct Operand {
        OperandKind kind;
        QString sql;
    };

    [[noreturn]] void fault(const QString& what) const
    {
        err::fail(err::BadSelection, QStringLiteral("selection \"%1\", at character %2: %3").arg(m_s).arg(m_i + 1).arg(what));
    }
    void skip()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }
    bool eat(const QString& token)
    {
        skip();
        if (!QStringView(m_s).mid(m_i).startsWith(token))
            return false;
        m_i += token.size();
        return true;
    }
    bool eatWord(const char* word)
    {
        skip();
        const QLatin1String w(word);
        if (!QStringView(m_s).mid(m_i).startsWith(w, Qt::CaseInsensitive))
            return false;
        const qsizetype end = m_i + w.size();
        if (end < m_s.size() && (m_s[end].isLetterOrNumber() || m_s[end] == QLatin1Char('_')))
            return false;
        m_i = end;
        return true;
    }

    QString parseOr()
    {
        QString out = parseAnd();
        while (eatWord("Or"))
            out = out + QStringLiteral(" OR ") + parseAnd();
        return out;
    }
    QString parseAnd()
    {
        QString out = parseNot();
        while (eatWord("And"))
            out = out + QStringLiteral(" AND ") + parseNot();
        return out;
    }
    QString parseNot()
    {
        if (eatWord("Not"))
            return QStringLiteral("NOT ") + parseNot();
        return parseCondition();
    }
    QString parseCondition()
    {
        skip();
        if (eat(QStringLiteral("("))) {
            // A parenthesised condition, or a parenthesised operand compared afterwards.
            QString inner = parseOr();
            if (!eat(QStringLiteral(")")))
                fault(QStringLiteral("\")\" is missing"));
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        const Operand left = parseOperand();
        if (eatWord("Is")) {
            const bool negated = eatWord("Not");
            if (!eatWord("Null"))
                fault(QStringLiteral("IS must be followed by NULL or NOT NULL"));
            requireField(left, left);
            return left.sql + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        const qsizetype before = m_i;
        const bool negatedIn = eatWord("Not");
        if (eatWord("In")) {
            if (left.kind != OperandKind::Field)
                fault(QStringLiteral("IN needs a field on its left"));
            return left.sql + (negatedIn ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + parseList()
                   + QLatin1Char(')');
        }
        if (negatedIn)
            m_i = before;
        if (eatWord("Like")) {
            const Operand pattern = parseOperand();
            if (left.kind != OperandKind::Field || pattern.kind != OperandKind::Value)
                fault(QStringLiteral("LIKE compares a field with a text"));
            return left.sql + QStringLiteral(" LIKE ") + pattern.sql;
        }
        QString op;
        for (const char* o : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (eat(QString::fromLatin1(o))) {
                op = QString::fromLatin1(o);
                break;
            }
        }
        if (op.isEmpty())
            fault(QStringLiteral("a comparison is expected"));
        const Operand right = parseOperand();
        requireField(left, right);
        return left.sql + QLatin1Char(' ') + op + QLatin1Char(' ') + right.sql;
    }
    void requireField(const Operand& a, const Operand& b) const
    {
        if (a.kind != OperandKind::Field && b.kind != OperandKind::Field)
            fault(QStringLiteral("a comparison must name a field"));
    }
    QString parseList()
    {
        const bool bracket = eat(QStringLiteral("[")) || eat(QStringLiteral("("));
        if (!bracket)
            fault(QStringLiteral("IN must be followed by a list in parentheses"));
        QStringList items;
        skip();
        if (m_i < m_s.size() && (m_s[m_i] == QLatin1Char(')') || m_s[m_i] == QLatin1Char(']')))
            fault(QStringLiteral("an empty IN list"));
        do {
            const Operand o = parseOperand();
            if (o.kind != OperandKind::Value)
                fault(QStringLiteral("an IN list holds values only"));
            items << o.sql;
        } while (eat(QStringLiteral(",")));
        if (!eat(QStringLiteral(")")) && !eat(QStringLiteral("]")))
            fault(QStringLiteral("the IN list is not closed"));
        return items.join(QLatin1Char(','));
    }

    Operand field(const QString& path)
    {
        const QString type = m_joins.type().name;
        const QStringList parts = path.split(QLatin1Char('.'));
        if (parts.size() < 2 || parts[0].trimmed().compare(type, Qt::CaseInsensitive) != 0)
            fault(QStringLiteral("\"%1\" is no field of %2 (write {%2.Field})").arg(path, type));
        try {
            return {OperandKind::Field, m_joins.column(parts.mid(1).join(QLatin1Char('.')))};
        } catch (const Error& e) {
            fault(e.description());
        }
    }

    Operand parseOperand()
    {
        skip();
        if (m_i >= m_s.size())
            fault(QStringLiteral("the selection ends too early"));
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('{')) {
            const qsizetype end = m_s.indexOf(QLatin1Char('}'), m_i);
            if (end < 0)
                fault(QStringLiteral("\"}\" is missing"));
            const QString inner = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
            if (!validName(inner.startsWith(QLatin1Char('?')) ? inner.mid(1).trimmed() : inner))
                fault(QStringLiteral("\"{%1}\" is no field or parameter name").arg(inner));
            m_i = end + 1;
            if (inner.startsWith(QLatin1Char('?'))) {
                const QString name = inner.mid(1).trimmed();
                const auto it = m_params.constFind(name.toLower());
                if (it == m_params.constEnd())
                    fault(QStringLiteral("the parameter \"%1\" has no value").arg(name));
                return {OperandKind::Value, sqlLiteral(*it)};
            }
            return field(inner);
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return {OperandKind::Value, sqlLiteral(Variant(parseString(c)))};
        if (c == QLatin1Char('#')) {
            const qsizetype end = m_s.indexOf(QLatin1Char('#'), m_i + 1);
            const QDate d = end < 0 ? QDate() : QDate::fromString(m_s.mid(m_i + 1, end - m_i - 1).trimmed(), Qt::ISODate);
            if (!d.isValid())
                fault(QStringLiteral("a date is written #yyyy-mm-dd#"));
            m_i = end + 1;
            return {OperandKind::Value, QLatin1Char('#') + d.toString(Qt::ISODate) + QLatin1Char('#')};
        }
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            const qsizetype start = m_i;
            if (c == QLatin1Char('-'))
                ++m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == QLatin1Char('.')))
                ++m_i;
            bool ok = false;
            const double d = m_s.mid(start, m_i - start).toDouble(&ok);
            if (!ok || (m_i < m_s.size() && m_s[m_i].isLetter())) {
                m_i = start;
                fault(QStringLiteral("\"%1\" is no number").arg(m_s.mid(start, 12)));
            }
            return {OperandKind::Value, sqlLiteral(Variant(d))};
        }
        if (c.isLetter() || c == QLatin1Char('_'))
            return parseNameOperand();
        fault(QStringLiteral("\"%1\" is not expected").arg(c));
    }

    // True, False, or a field written Type.Field with optional `quotes` or
    // "quotes" around the parts after the first (the IN texts of printing).
    Operand parseNameOperand()
    {
        const qsizetype start = m_i;
        QStringList parts;
        parts << word();
        if (parts[0].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return {OperandKind::Value, QStringLiteral("True")};
        if (parts[0].compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return {OperandKind::Value, QStringLiteral("False")};
        while (m_i < m_s.size() && m_s[m_i] == QLatin1Char('.')) {
            ++m_i;
            if (m_i < m_s.size() && (m_s[m_i] == QLatin1Char('`') || m_s[m_i] == QLatin1Char('"'))) {
                const QChar q = m_s[m_i];
                const qsizetype end = m_s.indexOf(q, m_i + 1);
                if (end < 0)
                    fault(QStringLiteral("a quoted name is not closed"));
                parts << m_s.mid(m_i + 1, end - m_i - 1);
                m_i = end + 1;
            } else {
                parts << word();
            }
        }
        const QString path = parts.join(QLatin1Char('.'));
        if (parts.size() < 2 || !validName(path)) {
            m_i = start;
            fault(QStringLiteral("\"%1\" is no field (write {%2.Field})").arg(path, m_joins.type().name));
        }
        return field(path);
    }
    QString word()
    {
        const qsizetype start = m_i;
        while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_')))
            ++m_i;
        return m_s.mid(start, m_i - start);
    }
    static bool validName(const QString& name)
    {
        static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
        return kName.match(name).hasMatch();
    }
    QString parseString(QChar quote)
    {
        ++m_i;
        QString out;
        for (;;) {
            if (m_i >= m_s.size())
                fault(QStringLiteral("the text has no closing quote"));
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
    }

    const QString& m_s;
    PathJoins& m_joins;
    const ParameterValues& m_params;
    qsizetype m_i = 0;
};

}  // namespace

QString selectionCondition(const QString& selection, PathJoins& joins, const ParameterValues& parameters)
{
    SelectionParser p(selection, joins, parameters);
    return p.parse();
}

}  // namespace qel::report
