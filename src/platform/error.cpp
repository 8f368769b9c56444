#include "platform/error.h"

#include "platform/secrets.h"

#include <QtCore/QLoggingCategory>

#include <cstdio>
#include <new>

namespace qel {

QString errorNumberText(int32_t number)
{
    if (number >= 0)
        return QString::number(number);
    return QStringLiteral("0x") + QString::number(uint32_t(number), 16).toUpper();
}

QString standardDescription(int32_t number)
{
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case err::InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case err::Overflow: return QStringLiteral("Overflow");
    case err::OutOfMemory: return QStringLiteral("Out of memory");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::ArrayFixed: return QStringLiteral("This array is fixed or temporarily locked");
    case err::DivisionByZero: return QStringLiteral("Division by zero");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::OutOfStringSpace: return QStringLiteral("Out of string space");
    case 17: return QStringLiteral("Can't perform requested operation");
    case 20: return QStringLiteral("Resume without error");
    case 28: return QStringLiteral("Out of stack space");
    case 35: return QStringLiteral("Sub or Function not defined");
    case err::InternalError: return QStringLiteral("Internal error");
    case 52: return QStringLiteral("Bad file name or number");
    case err::FileNotFound: return QStringLiteral("File not found");
    case 54: return QStringLiteral("Bad file mode");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 62: return QStringLiteral("Input past end of file");
    case 70: return QStringLiteral("Permission denied");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case err::ObjectVariableNotSet: return QStringLiteral("Object variable or With block variable not set");
    case 92: return QStringLiteral("For loop not initialized");
    case 93: return QStringLiteral("Invalid pattern string");
    case err::InvalidUseOfNull: return QStringLiteral("Invalid use of Null");
    case 380: return QStringLiteral("Invalid property value");
    case err::ObjectRequired: return QStringLiteral("Object required");
    case err::CannotCreateObject: return QStringLiteral("ActiveX component can't create object");
    case err::NoSuchMember: return QStringLiteral("Object doesn't support this property or method");
    case err::NamedArgumentNotFound: return QStringLiteral("Named argument not found");
    case err::ArgumentNotOptional: return QStringLiteral("Argument not optional");
    case err::WrongArgumentCount: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case err::KeyAlreadyExists: return QStringLiteral("This key is already associated with an element of this collection");
    default: return QString();
    }
}

Error::Error(int32_t number, QString source, QString description, int line)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description)), m_line(line)
{
    if (m_description.isEmpty())
        m_description = standardDescription(number);
}

const char* Error::what() const noexcept
{
    try {
        if (m_what.isEmpty())
            m_what = QStringLiteral("Error %1: %2 (%3)").arg(m_number).arg(m_description, m_source).toUtf8();
        return m_what.constData();
    } catch (...) {
        return "qel::Error";
    }
}

Error Error::fromCurrentException()
{
    try {
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Error(err::OutOfMemory);
    } catch (const std::exception& e) {
        return Error(err::InternalError, QString(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Error(err::InternalError);
    }
}

void raise(int32_t number, const QString& source, const QString& description)
{
    throw Error(number, source, description);
}

void raiseAbout(int32_t number, const QString& source, const QString& member)
{
    Error e(number, source);
    e.setMember(member);
    throw e;
}

namespace {
Q_LOGGING_CATEGORY(ignoredErrors, "qel.ignored")
}  // namespace

void reportIgnoredError(std::source_location where) noexcept
{
    try {
        const Error e = Error::fromCurrentException();
        qCWarning(ignoredErrors).noquote()
            << QStringLiteral("%1 (line %2) went on after error %3: %4")
                   .arg(QString::fromUtf8(where.function_name()))
                   .arg(where.line())
                   .arg(errorNumberText(e.number()), hideSecrets(e.description()));
    } catch (...) {
        // Writing the warning failed too (out of memory): the plainest line there is.
        std::fputs("qel: an error was ignored and could not be reported\n", stderr);
    }
}

}  // namespace qel
