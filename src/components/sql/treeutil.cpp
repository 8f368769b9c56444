// Helpers over the syntax tree shared by the analysis and the emitters.
#include "components/sql/treeutil.h"

#include "platform/error.h"

namespace qel::sql::detail {

void translateFail(int32_t number, const QString& message, int pos)
{
    QString text = message;
    if (pos >= 0)
        text += QStringLiteral(" (position %1)").arg(pos + 1);
    throw qel::Error(number, QStringLiteral("qel::sql"), text);
}

ExprPtr makeExpr(ExprKind kind, int pos)
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->pos = pos;
    return e;
}

ExprPtr makeLiteral(Variant v, int pos)
{
    auto e = makeExpr(ExprKind::Literal, pos);
    e->value = std::move(v);
    return e;
}

ValueType widen(ValueType a, ValueType b)
{
    if (a == b)
        return a;
    if (isNumeric(a) && isNumeric(b))
        return (a == ValueType::Double || b == ValueType::Double) ? ValueType::Double : ValueType::Currency;
    return ValueType::Unknown;
}

ValueType literalType(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Boolean: return ValueType::Boolean;
    case Variant::Kind::Byte:
    case Variant::Kind::Integer:
    case Variant::Kind::Long: return ValueType::Integer;
    case Variant::Kind::Single:
    case Variant::Kind::Double: return ValueType::Double;
    case Variant::Kind::Currency: return ValueType::Currency;
    case Variant::Kind::Date: return ValueType::Date;
    case Variant::Kind::String: return ValueType::Text;
    case Variant::Kind::ByteArray: return ValueType::Binary;
    default: return ValueType::Unknown;
    }
}

ValueType binaryType(Op op, ValueType a, ValueType b, bool tsql)
{
    const ValueType ta = a == ValueType::Boolean ? ValueType::Integer : a;
    const ValueType tb = b == ValueType::Boolean ? ValueType::Integer : b;
    switch (op) {
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Like:
    case Op::NotLike: return ValueType::Boolean;
    case Op::Concat: return ValueType::Text;
    case Op::IntDiv:
    case Op::Mod: return ValueType::Integer;
    case Op::Add:
        if ((ta == ValueType::Text && (tb == ValueType::Text || tb == ValueType::Unknown))
            || (tb == ValueType::Text && ta == ValueType::Unknown))
            return ValueType::Text;
        if (ta == ValueType::Date || tb == ValueType::Date)
            return ValueType::Date;
        break;
    case Op::Sub:
        if (ta == ValueType::Date && tb == ValueType::Date)
            return ValueType::Double;
        if (ta == ValueType::Date)
            return ValueType::Date;
        break;
    case Op::Div:
        return tsql && ta == ValueType::Integer && tb == ValueType::Integer ? ValueType::Integer : ValueType::Double;
    default: break;
    }
    if (isNumeric(ta) && isNumeric(tb))
        return ta == tb ? ta : widen(ta, tb);
    return ValueType::Unknown;
}

bool sameExpr(const Expr* a, const Expr* b)
{
    if (!a || !b)
        return a == b;
    if (a->kind != b->kind || a->op != b->op || a->fn != b->fn || a->interval != b->interval
        || a->negated != b->negated || a->distinct != b->distinct || a->args.size() != b->args.size()
        || a->sub || b->sub)
        return false;
    if (a->kind == ExprKind::Literal || a->kind == ExprKind::Cast) {
        if (a->value.kind() != b->value.kind())
            return false;
        if (!a->value.isNull() && !Variant::equals(a->value, b->value))
            return false;
    }
    if (a->kind == ExprKind::Column || a->kind == ExprKind::Star) {
        if (a->parts.size() != b->parts.size())
            return false;
        for (qsizetype i = 0; i < a->parts.size(); ++i)
            if (!sameName(a->parts[i], b->parts[i]))
                return false;
    }
    if (a->kind == ExprKind::Cast && !(a->castType == b->castType))
        return false;
    for (std::size_t i = 0; i < a->args.size(); ++i)
        if (!sameExpr(a->args[i].get(), b->args[i].get()))
            return false;
    return true;
}

bool containsLiteral(const Expr* e)
{
    if (!e)
        return false;
    if (e->kind == ExprKind::Literal && !e->nullLiteral)
        return true;
    for (const ExprPtr& a : e->args)
        if (containsLiteral(a.get()))
            return true;
    return false;
}

}  // namespace qel::sql::detail
