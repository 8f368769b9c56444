// The template's sources as tools/templategen reads them: the captions of
// source/captions.tsv and the forms of source/forms.txt, shared by the forms'
// and the reports' writers.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace templategen {

struct Captions {
    QString en, et, lv, fi;
};

struct CellSpec {
    QString field;
    QString caption;   // caption key; the field when empty
    int width = 0;
    QString format;
    QString valid;
    bool readOnly = false;
    bool required = false;
    int line = 0;
};

struct SheetSpec {
    QString link;
    QString caption;
    std::vector<CellSpec> columns;
};

// One sheet (tab) of a multi-sheet form: the document form that lays it
// out, over the card's own record, and the caption key of its tab.
struct CardSheetEntry {
    QString form;
    QString caption;
    int line = 0;
};

struct FormSpec {
    QString type;
    bool list = true;
    // A multi-sheet form (a card): its sheets instead of fields.
    bool multi = false;
    std::vector<CardSheetEntry> cardSheets;
    QString index;
    int width = 0;
    int height = 0;
    Captions name;
    QString link;
    bool editable = false;
    // An information view: opened by a view command over the record it
    // belongs to, read-only.
    bool view = false;
    // The object type's name, for a type no list form names.
    Captions typeName;
    QString script;
    std::vector<CellSpec> columns;             // list columns
    std::vector<std::vector<CellSpec>> rows;   // header rows of fields
    std::vector<SheetSpec> sheets;
    int line = 0;
};

// Captions by folded key: a key and four captions per line.
QHash<QString, Captions> readCaptions(const QString& path);
// The forms of forms.txt with their shared blocks written in.
std::vector<FormSpec> readForms(const QString& path);
// A generated file, written whole in UTF-8.
void writeText(const QString& path, const QString& text);
// A source file's text (UTF-8); throws when it cannot be read.
QString readText(const QString& path);
// Throws the error "file:line: what".
[[noreturn]] void fail(const QString& file, int line, const QString& what);

// The languages a form script is written in besides English ("et", "lv",
// "fi"), as the template's data files name them.
const QStringList& scriptLanguages();
// Each script of setup/scripts (by name, without ".bas") in every one of
// scriptLanguages, its comments from the comment table; throws on a comment
// the table lacks or a row of it no script has.
void writeScriptLanguages(const QString& commentsPath, const QString& scriptsDir, const QSet<QString>& scripts);

}  // namespace templategen
