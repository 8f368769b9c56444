// qel::Variant: the automation value of the suite. Field values, parameters,
// settings and script values are Variants; they follow the Basic rules for
// conversion (CBool, CInt, CLng, CDbl, CCur, CDate, CStr) and comparison.
// Convert to QVariant only at Qt boundaries (item models, QSettings, SQL).
#pragma once

#include "platform/error.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace qel {

class Object;
class VariantArray;
using ObjectPtr = std::shared_ptr<Object>;

// Basic's VarType numbers.
enum class VarType : int {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Byte = 17,
    UserDefinedType = 36,
    Array = 0x2000,
};

// A Currency amount: the value times 10 000, so 4 exact decimals.
struct Currency {
    int64_t raw = 0;
    static constexpr int64_t Scale = 10000;
    friend bool operator==(Currency a, Currency b) { return a.raw == b.raw; }
};

// Dates are days since 1899-12-30 (the fraction is the time of day; for
// dates before 1899-12-30 the fraction still counts forward from midnight).
double dateFromDateTime(const QDateTime& dt);
QDateTime dateTimeFromDate(double date);
double dateSerial(int year, int month, int day);   // normalises out-of-range months and days
double timeSerial(int hour, int minute, int second);

class Variant {
public:
    enum class Kind : uint8_t {
        Empty,
        Null,
        Boolean,
        Byte,
        Integer,   // 16-bit
        Long,      // 32-bit
        Single,
        Double,
        Currency,
        Date,
        String,
        Object,    // may be Nothing (empty pointer)
        Error,     // an error code; "missing argument" is Error 0x80020004
        ByteArray, // Basic's Byte()
        Array,     // Variant() with bounds
    };

    Variant() noexcept : m_kind(Kind::Empty) { m_u.l = 0; }
    Variant(bool v) noexcept : m_kind(Kind::Boolean) { m_u.b = v; }
    Variant(int v) noexcept : m_kind(Kind::Long) { m_u.l = v; }
    Variant(double v) noexcept : m_kind(Kind::Double) { m_u.d = v; }
    Variant(Currency v) noexcept : m_kind(Kind::Currency) { m_u.cy = v.raw; }
    Variant(const QString& v);
    Variant(QString&& v);
    Variant(const char* utf8);
    Variant(const QByteArray& bytes);
    Variant(ObjectPtr obj);
    Variant(std::nullptr_t) noexcept;  // Nothing
    Variant(const VariantArray& array);

    static Variant null() noexcept;
    static Variant nothing() noexcept { return Variant(nullptr); }
    static Variant missing() noexcept;  // the value of an optional argument not given
    static Variant fromError(int32_t scode) noexcept;
    static Variant fromByte(uint8_t v) noexcept;
    static Variant fromInteger(int16_t v) noexcept
    {
        Variant r;
        r.m_kind = Kind::Integer;
        r.m_u.i = v;
        return r;
    }
    static Variant fromLong(int32_t v) noexcept { return Variant(int(v)); }
    static Variant fromSingle(float v) noexcept;
    static Variant fromDate(double days) noexcept;
    static Variant fromDateTime(const QDateTime& dt) { return fromDate(dateFromDateTime(dt)); }
    static Variant fromCurrencyRaw(int64_t raw) noexcept { return Variant(Currency{raw}); }

    // Copies, moves and the destructor are inline for the plain kinds (no heap
    // payload), which hot loops of the script engine and the record cache use.
    Variant(const Variant& other) : m_kind(other.m_kind)
    {
        if (isHeapKind(m_kind))
            copyFrom(other);
        else
            copyPlain(other);
    }
    Variant(Variant&& other) noexcept : m_kind(other.m_kind)
    {
        if (isHeapKind(m_kind))
            moveFrom(std::move(other));
        else
            copyPlain(other);
    }
    Variant& operator=(const Variant& other)
    {
        if (!isHeapKind(m_kind) && !isHeapKind(other.m_kind)) {
            m_kind = other.m_kind;
            copyPlain(other);
            return *this;
        }
        return assignSlow(other);
    }
    Variant& operator=(Variant&& other) noexcept
    {
        if (!isHeapKind(m_kind) && !isHeapKind(other.m_kind)) {
            m_kind = other.m_kind;
            copyPlain(other);
            return *this;
        }
        return moveAssignSlow(std::move(other));
    }
    ~Variant()
    {
        if (isHeapKind(m_kind))
            destroy();
    }

    // Kinds whose payload lives on the heap (texts, objects, byte arrays, arrays).
    static constexpr bool isHeapKind(Kind k) noexcept
    {
        // One test of a bit mask: hot paths ask this for every value they copy or clear.
        constexpr uint32_t heap = (1u << uint32_t(Kind::String)) | (1u << uint32_t(Kind::Object))
            | (1u << uint32_t(Kind::ByteArray)) | (1u << uint32_t(Kind::Array));
        return (heap >> uint32_t(k)) & 1u;
    }

    Kind kind() const noexcept { return m_kind; }
    VarType varType() const noexcept;       // Basic VarType (arrays: Array + element type)
    QString typeName() const;               // Basic TypeName (arrays: element type and "()")
    bool isEmpty() const noexcept { return m_kind == Kind::Empty; }
    bool isNull() const noexcept { return m_kind == Kind::Null; }
    bool isObject() const noexcept { return m_kind == Kind::Object; }
    bool isNothing() const noexcept;
    bool isString() const noexcept { return m_kind == Kind::String; }
    bool isArray() const noexcept { return m_kind == Kind::Array || m_kind == Kind::ByteArray; }
    bool isError() const noexcept { return m_kind == Kind::Error; }
    bool isMissing() const noexcept;
    bool isNumericKind() const noexcept;    // Boolean, Byte, Integer, Long, Single, Double, Currency
    bool isNumeric() const;                 // Basic IsNumeric: Empty, numbers, numeric texts
    bool isDate() const;                    // Basic IsDate: dates and texts that convert

    // Basic conversions; a value that does not convert throws Error 13 (type
    // mismatch), an out-of-range one Error 6 (overflow), Null Error 94.
    bool toBool() const;            // CBool
    uint8_t toByte() const;         // CByte (banker's rounding)
    int16_t toInteger() const;      // CInt
    int32_t toLong() const;         // CLng
    float toSingle() const;         // CSng
    double toDouble() const;        // CDbl
    Currency toCurrency() const;    // CCur
    double toDate() const;          // CDate, as days since 1899-12-30
    QString toString() const;       // CStr
    QByteArray toBytes() const;     // a Byte() or a text's UTF-16 bytes
    ObjectPtr toObject() const;     // Error 424 when not an object; Nothing gives an empty pointer
    int32_t errorCode() const noexcept;   // the code of an Error value, else 0

    // "Taken as Boolean" as an If condition does: Null and Empty are False.
    bool isTrue() const;
    // Text as the concatenation operator makes it: Null and Empty give "".
    QString toText() const;
    // Lenient numeric value for the suite's own code: Null, Empty and texts
    // that do not convert give the fallback instead of an error.
    double toDoubleOr(double fallback) const noexcept;
    int32_t toLongOr(int32_t fallback) const noexcept;

    // Array access (Kind::Array). mutableArray() copies a shared array first,
    // so Variants holding arrays behave as values, as in Basic.
    const VariantArray& array() const;
    VariantArray& mutableArray();
    const QByteArray& byteArray() const;  // Kind::ByteArray

    // The direct payloads, valid only for the matching kind.
    const QString& stringRef() const;
    const ObjectPtr& objectRef() const;
    // Unchecked reads of the plain payloads, for hot paths that tested the kind
    // first: Boolean, Integer, Long, Double or Date.
    bool rawBool() const noexcept { return m_u.b; }
    int16_t rawInteger() const noexcept { return m_u.i; }
    int32_t rawLong() const noexcept { return m_u.l; }
    double rawDouble() const noexcept { return m_u.d; }

    // Qt boundary. Invalid QVariant -> Empty; a null value of any type -> Null;
    // QDate/QTime/QDateTime -> Date; qlonglong within 32 bits -> Long, else Double.
    static Variant fromQVariant(const QVariant& v);
    QVariant toQVariant() const;

    // Basic comparison of two values: the result is <0, 0 or >0, or nullopt
    // when either side is Null. Numbers (Boolean, Date and Empty counting as
    // numbers) compare by value, texts by code unit (binary) or without regard
    // to case (textCompare); between a number and a text the number is the
    // smaller; Empty against a text is "". Objects compare by their default
    // value. Errors and arrays cannot be compared (Error 13).
    static std::optional<int> compare(const Variant& a, const Variant& b, bool textCompare = false);
    // Equality as Basic's "=" answers it, with Null making it False.
    static bool equals(const Variant& a, const Variant& b, bool textCompare = false);

    // Identity of two objects (Basic "Is"); False when either is not an object.
    static bool sameObject(const Variant& a, const Variant& b) noexcept;

private:
    void destroy() noexcept;
    void copyFrom(const Variant& other);
    void moveFrom(Variant&& other) noexcept;
    Variant& assignSlow(const Variant& other);
    Variant& moveAssignSlow(Variant&& other) noexcept;
    // The 8 bytes that hold every plain payload.
    void copyPlain(const Variant& other) noexcept
    {
        std::memcpy(static_cast<void*>(&m_u), static_cast<const void*>(&other.m_u), 8);
    }
    double numericValue() const;   // of a numeric kind, Date or Empty

    Kind m_kind;
    union U {
        U() noexcept : l(0) {}
        ~U() {}
        bool b;
        uint8_t byte;
        int16_t i;
        int32_t l;
        float f;
        double d;   // Double and Date
        int64_t cy;
        int32_t scode;
        QString s;
        ObjectPtr o;
        QByteArray bytes;
        std::shared_ptr<VariantArray> arr;
    } m_u;
};

// A Basic array: any number of dimensions, each with its own lower bound.
// Elements are stored with the first index running fastest.
class VariantArray {
public:
    struct Bound {
        int32_t lower = 0;
        int32_t count = 0;   // number of elements; upper = lower + count - 1
    };

    VariantArray() = default;
    explicit VariantArray(std::vector<Bound> bounds);
    // A one-dimensional array with lower bound 0, as Basic's Array(...) builds.
    static VariantArray fromList(std::vector<Variant> items, int32_t lower = 0);

    int dimensions() const noexcept { return int(m_bounds.size()); }
    int32_t lbound(int dimension = 1) const;   // 1-based dimension; Error 9 when out of range
    int32_t ubound(int dimension = 1) const;
    std::size_t size() const noexcept { return m_items.size(); }
    const std::vector<Bound>& bounds() const noexcept { return m_bounds; }

    // Element access by Basic indexes; Error 9 when out of range.
    const Variant& at(const std::vector<int32_t>& indexes) const;
    Variant& at(const std::vector<int32_t>& indexes);
    const Variant& at(int32_t index) const;    // one-dimensional
    Variant& at(int32_t index);

    // ReDim: new bounds; with preserve only the last dimension may change and
    // the elements that still fit are kept (Error 9 otherwise).
    void redim(std::vector<Bound> bounds, bool preserve);

    std::vector<Variant>& items() noexcept { return m_items; }
    const std::vector<Variant>& items() const noexcept { return m_items; }

    // The declared type of the elements (Basic's "Dim a() As Long"): VarType
    // and TypeName of the array report it. Variant unless set.
    VarType elementType() const noexcept { return m_elementType; }
    void setElementType(VarType t) noexcept { m_elementType = t; }

private:
    std::size_t offset(const std::vector<int32_t>& indexes) const;

    std::vector<Bound> m_bounds;
    std::vector<Variant> m_items;
    VarType m_elementType = VarType::Variant;
};

// The argument list of a late-bound call. Arguments are passed by reference:
// a callee may write back into them (Basic ByRef).
using Args = std::vector<Variant>;

}  // namespace qel
