// The one caption of the database's names in the user's language, for every
// window of both programs: a table or register ("GRCompanyCat"), a field or a
// path through links ("Partner.Name", "IDGRCountry.Code (filter)", "Head.*"),
// a form (its stored name in the user's language). The database's dictionary
// of names comes first (QELLanguage, through the data server); the program's
// own captions of the system columns next; anything else is shown as words
// ("ApproxDifference" as "Approx difference"), never as the bare name.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace qel::ds {
class QELServ;
}

namespace qel::captions {

// Text ids of the captions (client-extra-texts.tsv).
namespace text {
constexpr int AllFields = 2770;     // a "*" key: every field of a section
constexpr int Filter = 2771;        // the mark of a "(filter)" key
constexpr int RecordState = 2772;   // the system column record_state
constexpr int BookState = 2773;     // the system column BookState
constexpr int Empty = 2774;         // a design tool's empty value
constexpr int Identifier = 2775;    // the system column ID
constexpr int ListPart = 2776;      // a form's list part ("Loend")
constexpr int HeaderPart = 2777;    // a form's header part ("Päis", the section "Head")
constexpr int RowsPart = 2778;      // a form's rows part ("Read")
constexpr int Memo = 2779;          // the mark of a "(memo)" key
}  // namespace text

// A database name in the user's language as the dictionary gives it; an
// empty answer when it knows none.
using Dictionary = std::function<QString(const QString& name)>;

// The dictionary of a connected server, in the current user-interface
// language (UIStrings::UILanguage, so it follows a switch); none without a
// server or session; a read that fails answers nothing.
Dictionary dictionaryOf(const std::shared_ptr<ds::QELServ>& server);

// A name as words: split at "_" and where a small letter or digit meets a
// capital ("DocDate": "Doc date"; "QELUser": "QEL user"; "record_state":
// "Record state"), the first word capitalised, the others in small letters
// but for abbreviations.
QString readableName(const QString& name);

// One field: the dictionary's caption, else the program's caption of a
// system column, else the caption of the table a link column leads to
// ("IDGRCountry": that of "GRCountry"), else the name as words.
QString fieldCaption(const QString& name, const Dictionary& dictionary);

// A table, register, view or document type: the dictionary's caption, else
// the name without its kind prefix as words ("VDBalanceDoc": "Balance doc").
QString tableCaption(const QString& table, const Dictionary& dictionary);

// A field path, its levels joined by " > " ("Partner.Name": "Partner >
// Name"); "*" stands for every field of its level, a " (filter)" or " (memo)"
// ending keeps its mark in the user's language. Empty for an empty path.
QString fieldPathCaption(const QString& path, const Dictionary& dictionary);

// The columns a text kept in every language is shown from in a language,
// the first of them that holds a text: the language's own ("Name_LAT"), the
// English one (not for Estonian), the stored text ("Name", the Estonian one).
QStringList captionColumns(int language, const QString& field = QStringLiteral("Name"));

// A text kept in every language, in a language, from its stored row
// (`column` answers a column's text, "" where the row has none), by
// captionColumns' rule.
QString textInLanguage(int language, const QString& field, const std::function<QString(const QString& column)>& column);

// A form's name in a language from its stored row, by the same rule.
QString formCaption(int language, const std::function<QString(const QString& column)>& column);

// A navigator shortcut's name in a language by the same rule, from its
// stored Estonian name and its captions of the other languages as stored
// ("_3=Articles", "_6=...", "_8=..." lines).
QString shortcutCaption(int language, const QString& name, const QString& lcNames);

// A part of a form by its stored name ("Loend", "Päis", "Read") in the user's
// language; any other name as a table.
QString partCaption(const QString& part, const Dictionary& dictionary);

// For the design tools, whose users write scripts against the internal
// names: the caption with the name beside it ("Partner > Name
// [Partner.Name]"); the caption alone where the two read the same.
QString withInternalName(const QString& caption, const QString& name);

}  // namespace qel::captions
