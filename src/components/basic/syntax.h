// Tokens and the syntax tree of the Basic dialect. The lexer turns module text
// into tokens, the parser builds the tree, the compiler (compiler.cpp) turns
// the tree into the executable form of program.h.
#pragma once

#include "components/basic/memorybudget.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel::basic {

// A place in the module text: line from 1, offset in the line from 0.
struct Pos {
    int line = 0;
    int col = 0;
};

// A compile error: thrown by the lexer, parser and compiler.
struct CompileError {
    int32_t number = 0;
    Pos pos;
    QString text;     // the standard text of the number
    QString member;   // the name or detail the error is about, or ""
};

// Compile error numbers (the run-time ones are qel::err).
namespace cerr {
constexpr int32_t SyntaxError = 1002;
constexpr int32_t ExpectedLParen = 1005;
constexpr int32_t ExpectedRParen = 1006;
constexpr int32_t ExpectedIdentifier = 1010;
constexpr int32_t ExpectedEquals = 1011;
constexpr int32_t ExpectedIf = 1012;
constexpr int32_t ExpectedTo = 1013;
constexpr int32_t ExpectedEnd = 1014;
constexpr int32_t ExpectedFunction = 1015;
constexpr int32_t ExpectedSub = 1016;
constexpr int32_t ExpectedThen = 1017;
constexpr int32_t ExpectedWend = 1018;
constexpr int32_t ExpectedLoop = 1019;
constexpr int32_t ExpectedNext = 1020;
constexpr int32_t ExpectedCase = 1021;
constexpr int32_t ExpectedSelect = 1022;
constexpr int32_t ExpectedExpression = 1023;
constexpr int32_t ExpectedStatement = 1024;
constexpr int32_t ExpectedEndOfStatement = 1025;
constexpr int32_t ExpectedInteger = 1026;
constexpr int32_t ExpectedWith = 1029;
constexpr int32_t InvalidNumber = 1031;
constexpr int32_t InvalidCharacter = 1032;
constexpr int32_t UnterminatedString = 1033;
constexpr int32_t InvalidExit = 1039;
constexpr int32_t InvalidForVariable = 1040;
constexpr int32_t NameRedefined = 1041;
constexpr int32_t ExpectedLiteral = 1045;
constexpr int32_t ExpectedIn = 1046;
constexpr int32_t InvalidDate = 1047;
constexpr int32_t InvalidOutsideProcedure = 1048;
constexpr int32_t NotSupported = 1049;
constexpr int32_t LabelNotDefined = 1050;
constexpr int32_t DuplicateLabel = 1051;
constexpr int32_t ConstantRequired = 1052;
constexpr int32_t InvalidAssignment = 1053;
constexpr int32_t WrongArgumentCount = 1054;
constexpr int32_t NamedArgumentNotFound = 1055;
constexpr int32_t TooComplex = 16;   // "Expression too complex"
constexpr int32_t VariableNotDefined = 500;
constexpr int32_t SubNotDefined = 35;
constexpr int32_t ArrayAlreadyDimensioned = 10;   // ReDim of an array declared with bounds
constexpr int32_t ArgumentNotOptional = 449;
constexpr int32_t InvalidReference = 1056;   // .name outside With
constexpr int32_t RecursiveType = 1057;      // a user-defined type that holds itself
}  // namespace cerr

QString compileErrorText(int32_t number);
[[noreturn]] void compileError(int32_t number, Pos pos, const QString& detail = {});

// ---------------------------------------------------------------- tokens

enum class Kw : uint8_t {
    None,
    And, As, ByRef, ByVal, Call, Case, Const, Declare, Dim, Do, Each, Else, ElseIf, Empty, End, Enum, Eqv,
    Erase, Exit, False, For, Function, Global, GoSub, GoTo, If, Imp, In, Is, Let, Like, Loop, Me, Mod, New,
    Next, Not, Nothing, Null, On, Option, Optional, Or, ParamArray, Preserve, Private, Property, Public,
    ReDim, Rem, Resume, Return, Select, Set, Static, Step, Stop, Sub, Then, To, True, Type, TypeOf, Until,
    Wend, While, With, Xor,
};

enum class Op : uint8_t {
    None,
    Plus, Minus, Star, Slash, Backslash, Caret, Amp, Eq, Ne, Lt, Le, Gt, Ge,
    LParen, RParen, Comma, Dot, Semicolon, ColonEq, Bang,
};

enum class Tok : uint8_t { End, Newline, Colon, Ident, Keyword, Number, String, Date, Op };

struct Token {
    Tok kind = Tok::End;
    Kw kw = Kw::None;
    Op op = Op::None;
    char16_t typeChar = 0;     // % & ! # @ $ after an identifier or a number
    bool spaceBefore = false;  // blank between this token and the one before
    bool lineStart = false;    // first token of a line
    Pos pos;
    QString text;              // identifier, string value, keyword as written
    Variant value;             // number or date literal
};

// Splits module text into tokens. The text ends at the end or at Chr(26).
std::vector<Token> tokenize(const QString& text);

// ---------------------------------------------------------------- syntax tree

enum class BinOp : uint8_t {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
    Eq, Ne, Lt, Le, Gt, Ge, Like, Is,
    And, Or, Xor, Eqv, Imp,
};
enum class UnOp : uint8_t { Neg, Not };

struct ExprAst;
using ExprP = std::unique_ptr<ExprAst>;

struct ArgAst {
    ExprP expr;       // nullptr: the argument is left out (Foo 1, , 3)
    QString name;     // named argument (name:=value)
    Pos pos;
};

enum class EK : uint8_t {
    Literal,   // value
    Name,      // name, typeChar
    WithDot,   // .name inside With
    WithBang,  // !name inside With
    Member,    // a.name
    Bang,      // a!name
    Call,      // a(args): call, index or default member
    Paren,     // (a): a value, never a reference
    Concat,    // a & b & ...: the operands in args
    Unary,     // op a
    Binary,    // a op b
    New,       // New name
    TypeOfIs,  // TypeOf a Is name
    Me,
};

struct ExprAst {
    EK kind = EK::Literal;
    Pos pos;
    Variant value;
    QString name;
    char16_t typeChar = 0;
    ExprP a, b;
    BinOp bin = BinOp::Add;
    UnOp un = UnOp::Neg;
    std::vector<ArgAst> args;
    int depth = 1;   // height of the tree below and including this node
};

struct StmtAst;
using StmtP = std::unique_ptr<StmtAst>;
using Block = std::vector<StmtP>;

// One declared name of Dim, ReDim, Static, Const, Public, Private.
struct DimAst {
    QString name;
    char16_t typeChar = 0;
    Pos pos;
    bool isArray = false;                          // name() or name(bounds)
    std::vector<std::pair<ExprP, ExprP>> bounds;   // (lower or nullptr, upper)
    QString typeName;                              // after As; empty: Variant or the type character
    bool isNew = false;                            // As New Class
    ExprP init;                                    // Const value
    ExprP member;                                  // ReDim of a member (a.b(...), .b(...)): its expression
};

struct CaseItemAst {
    enum Kind : uint8_t { Value, Range, IsCompare } kind = Value;
    BinOp op = BinOp::Eq;   // IsCompare
    ExprP a, b;
};

struct CaseAst {
    bool isElse = false;
    Pos pos;
    std::vector<CaseItemAst> items;
    Block body;
};

struct ElseIfAst {
    Pos pos;
    ExprP cond;
    Block body;
};

enum class SK : uint8_t {
    Assign, Set, Call, If, Select, For, ForEach, Do, While, With, Exit, Label, GoTo, OnError, Resume,
    Dim, ReDim, Const, Static, Erase, Stop, End, Print,
};

enum class ExitKind : uint8_t { Sub, Function, For, Do, Property };
enum class OnErrorMode : uint8_t { GoTo0, ResumeNext, GoToLabel, GoToMinus1 };
enum class ResumeMode : uint8_t { Same, Next, Label };
enum class DoKind : uint8_t { Plain, PreWhile, PreUntil, PostWhile, PostUntil };
enum class AssignMode : uint8_t { Let, LSet, RSet };

struct StmtAst {
    SK kind = SK::Call;
    Pos pos;
    ExprP e1, e2, e3, e4;      // Assign/Set: target, value. Call: callee. If/While/Do: cond. For: var, from, to, step.
                               // ForEach: var, collection. Select/With: subject.
    std::vector<ArgAst> args;  // Call without parentheses: the arguments
    bool parenless = false;    // Call: the arguments were written without parentheses
    Block body, elseBody;
    std::vector<ElseIfAst> elseIfs;
    std::vector<CaseAst> cases;
    std::vector<DimAst> dims;
    QString label;
    Pos labelPos;
    uint8_t mode = 0;          // ExitKind, OnErrorMode, ResumeMode, DoKind, AssignMode
    bool preserve = false;     // ReDim Preserve
    std::vector<ExprP> list;   // Erase names, Print items
    std::vector<char16_t> seps;  // Print: the separator after each item (';', ',' or 0)
};

struct ParamAst {
    QString name;
    char16_t typeChar = 0;
    Pos pos;
    bool byVal = false;
    bool optional = false;
    bool paramArray = false;
    bool isArray = false;
    QString typeName;
    ExprP def;
};

struct ProcAst {
    QString name;
    char16_t typeChar = 0;
    Pos pos;
    Pos endPos;
    bool isFunction = false;
    bool isPublic = true;
    bool isStatic = false;
    std::vector<ParamAst> params;
    QString returnType;
    Block body;
};

struct ModuleVarAst {
    DimAst dim;
    bool isPublic = false;
    bool isConst = false;
};

// Type name ... End Type: a record type of the module.
struct TypeAst {
    QString name;
    Pos pos;
    bool isPublic = true;
    std::vector<DimAst> fields;   // name[(bounds)] As type
};

struct ModuleAst {
    bool optionExplicit = false;
    bool compareText = false;
    int optionBase = 0;
    std::vector<ModuleVarAst> vars;   // in order of appearance, constants included
    std::vector<ProcAst> procs;
    std::vector<TypeAst> types;
};

// Parses a whole module. Throws CompileError.
ModuleAst parseModule(const QString& text);
// Parses one expression (for Evaluate). Throws CompileError.
ExprP parseExpression(const QString& text);

// The deepest nesting of expressions and blocks the parser accepts, and the
// greatest height of an expression tree (long operator chains build tall
// trees without nesting): no input can exhaust the stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxTreeDepth = 400;

// One string of a script stays below this many characters (128 MB): longer
// results raise error 14 "Out of string space" instead of exhausting memory.
constexpr qsizetype kMaxStringLength = 64 * 1024 * 1024;
inline void checkStringLength(qsizetype length)
{
    if (length > kMaxStringLength)
        raise(err::OutOfStringSpace);
}
// The same for a string that grows by `added` characters, counted against the
// running engine's memory budget.
inline void checkStringLength(qsizetype length, qsizetype added)
{
    checkStringLength(length);
    chargeMemory(int64_t(added) * int64_t(sizeof(QChar)));
}

}  // namespace qel::basic
