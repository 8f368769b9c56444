// The error type of the suite: every failure travels as a thrown qel::Error
// carrying a 32-bit error number (Basic run-time numbers such as 13, or
// object-error numbers such as 0x8004014D), a source, a description and,
// where known, the failing line.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <exception>
#include <source_location>

namespace qel {

// Error numbers the whole suite shares.
namespace err {
// Basic run-time errors
constexpr int32_t InvalidProcedureCall = 5;
constexpr int32_t Overflow = 6;
constexpr int32_t OutOfMemory = 7;
constexpr int32_t ArrayFixed = 10;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t DivisionByZero = 11;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t OutOfStringSpace = 14;
constexpr int32_t InternalError = 51;
constexpr int32_t FileNotFound = 53;
constexpr int32_t ObjectVariableNotSet = 91;
constexpr int32_t InvalidUseOfNull = 94;
constexpr int32_t ObjectRequired = 424;
constexpr int32_t CannotCreateObject = 429;
constexpr int32_t NoSuchMember = 438;
constexpr int32_t NamedArgumentNotFound = 448;
constexpr int32_t ArgumentNotOptional = 449;
constexpr int32_t WrongArgumentCount = 450;
constexpr int32_t KeyAlreadyExists = 457;
// Object errors of the program (base 0x80040000)
constexpr int32_t ShuttingDown = int32_t(0x8004014D);   // shutting down / operation abandoned
constexpr int32_t Cancelled = int32_t(0x800403E7);      // cancelled, never shown
constexpr int32_t FatalCrash = int32_t(0x8004029A);     // raised by the crash handler
constexpr int32_t RecordDeleted = int32_t(0x800402CC);  // record deleted by another user
constexpr int32_t ServerDisconnected = int32_t(0x80010108);
// Automation
constexpr int32_t ParamNotFound = int32_t(0x80020004);  // the value of a missing optional argument
constexpr int32_t Fail = int32_t(0x80004005);
}  // namespace err

// The standard description of a Basic run-time error number, or an empty
// text for numbers without one.
QString standardDescription(int32_t number);

// An error number as users are shown it: object errors (the negative numbers,
// 0x80000000 and above) as "0x80040E14", Basic run-time numbers in decimal.
QString errorNumberText(int32_t number);

class Error : public std::exception {
public:
    Error() = default;
    // Description defaults to the standard text of the number.
    explicit Error(int32_t number, QString source = {}, QString description = {}, int line = 0);

    int32_t number() const noexcept { return m_number; }
    const QString& source() const noexcept { return m_source; }
    const QString& description() const noexcept { return m_description; }
    int line() const noexcept { return m_line; }
    // The member or name the error is about ("Foo" of "Object doesn't support
    // this property or method"), kept apart from the standard description so
    // that an error dialog can show it on a line of its own. Often empty.
    const QString& member() const noexcept { return m_member; }

    void setSource(const QString& s) { m_source = s; }
    void setMember(const QString& m) { m_member = m; }
    void setDescription(const QString& d) { m_description = d; }
    void setLine(int line) { m_line = line; }

    const char* what() const noexcept override;

    // Turns any exception caught in a catch (...) block into an Error:
    // qel::Error as it is, std::bad_alloc as "Out of memory", any other
    // std::exception as an internal error with its text.
    static Error fromCurrentException();

private:
    int32_t m_number = 0;
    QString m_source;
    QString m_description;
    QString m_member;
    int m_line = 0;
    mutable QByteArray m_what;
};

// Throws Error(number, source, description).
[[noreturn]] void raise(int32_t number, const QString& source = {}, const QString& description = {});
// Throws Error(number, source) with its standard description and the member it is about.
[[noreturn]] void raiseAbout(int32_t number, const QString& source, const QString& member);

// For a catch (...) after which the work goes on without the failed step
// (clean-up, a destructor, a best-effort read that has a default): writes the
// caught exception as a warning of the logging category "qel.ignored" with
// the function and line that let it go, secrets hidden. Call it only inside
// a catch block; it never throws. No catch (...) is silent: it rethrows, turns
// the error into the caller's answer, or calls this.
void reportIgnoredError(std::source_location where = std::source_location::current()) noexcept;

}  // namespace qel
