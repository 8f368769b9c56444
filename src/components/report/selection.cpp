/*
 * Translates a report's selection text into an SQL condition. A recursive descent parser reads the
 * text once from left to right, and each level returns the SQL for the part it has read. Field
 * names become columns through the joins, while constants and parameter values are turned into SQL
 * literals. An error stops the parse and is reported with the position the scanner has reached, so
 * the order of moving the scanner and checking matters.
 */
#include "components/report/selection.h"

#include "components/report/report_errors.h"
#include "components/report/text_scanner.h"

#include <QtCore/QDate>

#include <cmath>

namespace qel::report {

// Writes a value as the SQL text that stands for it; kinds with no such form are refused with
// err::BadSelection.
QString sqlLiteral(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return QStringLiteral("NULL");
    case Variant::Kind::Boolean:
        return v.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Kind::Date: {
        // A date is a count of days from 1899-12-30, and the floor drops the time of day: 45000.75
        // becomes #2023-03-15#.
        const QDate d = QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDate())));
        return QLatin1Char('#') + d.toString(Qt::ISODate) + QLatin1Char('#');
    }
    case Variant::Kind::String: {
        QString s = v.stringRef();
        // A quote inside the text is doubled, or it would end the literal early: O'Brien becomes
        // 'O''Brien'.
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    default:
        break;
    }
    if (v.isNumericKind()) {
        const double d = v.toDouble();
        // Infinity and NaN have no SQL number to stand for them.
        if (!std::isfinite(d))
            err::fail(err::BadSelection, QStringLiteral("a number out of range"));
        // Fifteen digits hide binary rounding: 0.1 + 0.2 is written 0.3, where 17 digits would
        // show 0.30000000000000004. The decimal sign is a point in every locale.
        return QString::number(d, 'g', 15);
    }
    err::fail(err::BadSelection, QStringLiteral("a value of the kind %1 cannot be selected on").arg(v.typeName()));
}

// The ids 3 and 7 give "key IN (3,7)" for a column named key, which is written as it is passed. An
// empty list becomes a condition that is never true, as SQL has no empty IN list and leaving the
// condition out would select every record.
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
    // The joins and parameters are held by reference and must outlive the parser.
    SelectionParser(const QString& text, PathJoins& joins, const ParameterValues& params)
        : m_sc(text), m_joins(joins), m_params(params)
    {
    }

    // A blank selection gives an empty string, meaning no condition. Text left over after a
    // complete condition is an error, so a selection is never applied only in part.
    QString parse()
    {
        if (m_sc.atEnd())
            return QString();
        QString out = parseOr();
        if (!m_sc.atEnd())
            fault(QStringLiteral("\"%1\" is not expected").arg(m_sc.rest(12)));
        return out;
    }

private:
    // An operand's SQL alone does not tell a column from a literal; the kind lets the rules below
    // require one or the other.
    enum class OperandKind { Field, Value };
    struct Operand {
        OperandKind kind;
        QString sql;
    };

    // Adds 1 because the scanner counts characters from 0. It does not return, so methods may end
    // in it without a result.
    [[noreturn]] void fault(const QString& what) const
    {
        err::fail(err::BadSelection,
                  QStringLiteral("selection \"%1\", at character %2: %3").arg(m_sc.shown()).arg(m_sc.pos() + 1).arg(what));
    }
    bool eat(const char* token) { return m_sc.eat(QLatin1String(token)); }
    // The result must be kept in a named variable: it marks the level for as long as it lives, and
    // a temporary would be gone before the recursion starts.
    TextScanner::Nested nested()
    {
        return TextScanner::Nested(m_sc, [this] {
            fault(QStringLiteral("the selection is nested more than %1 deep").arg(TextScanner::kMaxNesting));
        });
    }

    // OR is the outermost level and AND lies below it, so AND binds tighter. SQL ranks them the
    // same way, so a=1 Or b=2 And c=3 can be written out in order without added parentheses.
    QString parseOr()
    {
        QString out = parseAnd();
        while (m_sc.eatWord("Or"))
            out = out + QStringLiteral(" OR ") + parseAnd();
        return out;
    }
    QString parseAnd()
    {
        QString out = parseNot();
        while (m_sc.eatWord("And"))
            out = out + QStringLiteral(" AND ") + parseNot();
        return out;
    }
    // Applies to the next condition only: in Not a=1 And b=2 the second comparison is not negated.
    // Each Not recurses, so a long chain of them counts towards the nesting limit as parentheses
    // do.
    QString parseNot()
    {
        if (m_sc.eatWord("Not")) {
            const auto level = nested();
            return QStringLiteral("NOT ") + parseNot();
        }
        return parseCondition();
    }
    QString parseCondition()
    {
        if (eat("(")) {
            const auto level = nested();
            QString inner = parseOr();
            if (!eat(")"))
                fault(QStringLiteral("\")\" is missing"));
            // The parentheses are written out again, since they may override the order of AND and
            // OR.
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        const Operand left = parseOperand();
        if (m_sc.eatWord("Is")) {
            const bool negated = m_sc.eatWord("Not");
            if (!m_sc.eatWord("Null"))
                fault(QStringLiteral("IS must be followed by NULL or NOT NULL"));
            // There is only one operand here, so it is passed twice: a constant before IS NULL is
            // refused.
            requireField(left, left);
            return left.sql + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        // Not may begin "Not In", which only the next word tells. If In does not follow, the
        // scanner goes back, and the error further down points at the Not.
        const qsizetype before = m_sc.pos();
        const bool negatedIn = m_sc.eatWord("Not");
        if (m_sc.eatWord("In")) {
            if (left.kind != OperandKind::Field)
                fault(QStringLiteral("IN needs a field on its left"));
            return left.sql + (negatedIn ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + parseList()
                   + QLatin1Char(')');
        }
        if (negatedIn)
            m_sc.setPos(before);
        if (m_sc.eatWord("Like")) {
            const Operand pattern = parseOperand();
            if (left.kind != OperandKind::Field || pattern.kind != OperandKind::Value)
                fault(QStringLiteral("LIKE compares a field with a text"));
            return left.sql + QStringLiteral(" LIKE ") + pattern.sql;
        }
        QString op;
        // The two-character operators come first; otherwise "<=" would be taken as "<" and the "="
        // left over as the start of an operand.
        for (const char* o : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (eat(o)) {
                op = QString::fromLatin1(o);
                break;
            }
        }
        if (op.isEmpty())
            fault(QStringLiteral("a comparison is expected"));
        const Operand right = parseOperand();
        // The field may stand on either side, or on both; 1=1 is refused.
        requireField(left, right);
        return left.sql + QLatin1Char(' ') + op + QLatin1Char(' ') + right.sql;
    }
    void requireField(const Operand& a, const Operand& b) const
    {
        if (a.kind != OperandKind::Field && b.kind != OperandKind::Field)
            fault(QStringLiteral("a comparison must name a field"));
    }
    // Reads the list with its brackets but returns only the joined items, such as 1,2,3; the
    // caller writes the parentheses. Square and round brackets are both taken and become round in
    // the SQL.
    QString parseList()
    {
        if (!eat("[") && !eat("("))
            fault(QStringLiteral("IN must be followed by a list in parentheses"));
        // Checked ahead to give an error that names the empty list, instead of one about an
        // unexpected bracket.
        const QChar next = m_sc.peek();
        if (next == QLatin1Char(')') || next == QLatin1Char(']'))
            fault(QStringLiteral("an empty IN list"));
        QStringList items;
        do {
            const Operand o = parseOperand();
            if (o.kind != OperandKind::Value)
                fault(QStringLiteral("an IN list holds values only"));
            items << o.sql;
        } while (eat(","));
        if (!eat(")") && !eat("]"))
            fault(QStringLiteral("the IN list is not closed"));
        return items.join(QLatin1Char(','));
    }

    // The first part must be the report's own type, in any case, and is cut off before the lookup:
    // for the type Order, Order.Customer.Name asks the joins for Customer.Name.
    Operand field(const QString& path)
    {
        const QString type = m_joins.type().name;
        const QStringList parts = path.split(QLatin1Char('.'));
        if (parts.size() < 2 || parts[0].trimmed().compare(type, Qt::CaseInsensitive) != 0)
            fault(QStringLiteral("\"%1\" is no field of %2 (write {%2.Field})").arg(path, type));
        try {
            return {OperandKind::Field, m_joins.column(parts.mid(1).join(QLatin1Char('.')))};
        } catch (const Error& e) {
            // Raises the lookup's error again with the selection text and position added.
            fault(e.description());
        }
    }

    // The first character decides the form: a brace for a field or parameter, a quote for a text,
    // # for a date, a digit, sign or point for a number, and a letter or underscore for a bare
    // name.
    Operand parseOperand()
    {
        if (m_sc.atEnd())
            fault(QStringLiteral("the selection ends too early"));
        const QChar c = m_sc.peek();
        const QString& s = m_sc.text();
        const qsizetype at = m_sc.pos();
        if (c == QLatin1Char('{')) {
            const qsizetype end = s.indexOf(QLatin1Char('}'), at);
            if (end < 0)
                fault(QStringLiteral("\"}\" is missing"));
            const QString inner = s.mid(at + 1, end - at - 1).trimmed();
            const bool parameter = inner.startsWith(QLatin1Char('?'));
            const QString name = parameter ? inner.mid(1).trimmed() : inner;
            if (!TextScanner::isDottedName(name))
                fault(QStringLiteral("\"{%1}\" is no field or parameter name").arg(inner));
            // Moved only after the name is checked, so an error in its form points at the opening
            // brace.
            m_sc.setPos(end + 1);
            if (!parameter)
                return field(name);
            // Looked up by lower-case name, so the keys must be folded already, as
            // completeParameters does.
            const auto it = m_params.constFind(name.toLower());
            if (it == m_params.constEnd())
                fault(QStringLiteral("the parameter \"%1\" has no value").arg(name));
            // The value goes in as a literal and is not parsed as selection text, whatever
            // characters it holds.
            return {OperandKind::Value, sqlLiteral(*it)};
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const std::optional<QString> t = m_sc.quoted();
            if (!t)
                fault(QStringLiteral("the text has no closing quote"));
            return {OperandKind::Value, sqlLiteral(Variant(*t))};
        }
        if (c == QLatin1Char('#')) {
            const qsizetype end = s.indexOf(QLatin1Char('#'), at + 1);
            // A missing closing # gives an invalid date too, so one check covers both cases. The
            // date is written anew from its parsed value, not copied from the text.
            const QDate d = end < 0 ? QDate() : QDate::fromString(s.mid(at + 1, end - at - 1).trimmed(), Qt::ISODate);
            if (!d.isValid())
                fault(QStringLiteral("a date is written #yyyy-mm-dd#"));
            m_sc.setPos(end + 1);
            return {OperandKind::Value, QLatin1Char('#') + d.toString(Qt::ISODate) + QLatin1Char('#')};
        }
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            // A minus counts only at the start. Digits and points are gathered freely and judged
            // by the conversion, which refuses "1.2.3" and a lone "-".
            qsizetype i = at + (c == QLatin1Char('-') ? 1 : 0);
            while (m_sc.at(i).isDigit() || m_sc.at(i) == QLatin1Char('.'))
                ++i;
            bool ok = false;
            const double d = s.mid(at, i - at).toDouble(&ok);
            // A letter straight after the digits is an error, so "12abc" is refused as a whole and
            // so is "1e5".
            if (!ok || m_sc.at(i).isLetter())
                fault(QStringLiteral("\"%1\" is no number").arg(s.mid(at, 12)));
            m_sc.setPos(i);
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
        // Kept so that an error can point at the start of the name instead of its end.
        const qsizetype start = m_sc.pos();
        QStringList parts;
        parts << m_sc.word();
        if (parts[0].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return {OperandKind::Value, QStringLiteral("True")};
        if (parts[0].compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return {OperandKind::Value, QStringLiteral("False")};
        while (m_sc.at(m_sc.pos()) == QLatin1Char('.')) {
            m_sc.setPos(m_sc.pos() + 1);
            const QChar q = m_sc.at(m_sc.pos());
            // Quotes are dropped here: Order.`Customer`.Name becomes Order.Customer.Name and is
            // then looked up just like the form in braces.
            if (q == QLatin1Char('`') || q == QLatin1Char('"')) {
                const std::optional<QString> name = m_sc.quoted();
                if (!name)
                    fault(QStringLiteral("a quoted name is not closed"));
                parts << *name;
            } else {
                parts << m_sc.word();
            }
        }
        const QString path = parts.join(QLatin1Char('.'));
        // A single word is no field, since the type must come first; quoted parts must still make
        // up a valid dotted name.
        if (parts.size() < 2 || !TextScanner::isDottedName(path)) {
            m_sc.setPos(start);
            fault(QStringLiteral("\"%1\" is no field (write {%2.Field})").arg(path, m_joins.type().name));
        }
        return field(path);
    }

    TextScanner m_sc;
    PathJoins& m_joins;
    const ParameterValues& m_params;
};

}  // namespace

// The result has no WHERE and is empty for a blank selection, so the caller has to allow for that.
// Its columns come from the joins passed in, so it belongs to a query built with the same ones.
QString selectionCondition(const QString& selection, PathJoins& joins, const ParameterValues& parameters)
{
    SelectionParser p(selection, joins, parameters);
    return p.parse();
}

}  // namespace qel::report
