// The option definitions (rows of QELOptionList) as the options dialog uses
// them: on which page an option stands and whether it can be changed there
// (its level), the editor it gets (its type), the order of categories and
// options, and the choices of list options. The choices of "ID" and "Field"
// options are read with the user's rights from a table and a field the
// catalogue knows, under a condition that must read as one.
#pragma once

#include "components/dataserver/server/connection.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace qel::options {

enum class Page { User = 0, General = 1, Environment = 2 };

struct OptionDef {
    int32_t id = 0;
    QString category;
    QString name;
    QString type;      // Text, Date, Bool, Folder, ID, Field, Printers, Color
    QString level;     // L, U, G or empty
    int32_t csortno = 0;
    int32_t nsortno = 0;
    QString filter;
    QString tableName;
    QString fieldName;
    QString description;
};

// Whether an option of the level shows on the page, and read-only there.
struct Placement {
    bool shown = false;
    bool readOnly = false;
};
Placement placement(const QString& level, Page page);

// The property sheet's editor kind of an option on a page.
int editorKind(const OptionDef& def, Page page);
// What an option nobody set stands at, as the program reads it: the default
// of the table of defaults (optiondefaults.h), else No for a yes/no option
// and nothing ("") for others.
QString unsetValue(const OptionDef& def);
// The text an option holding a row's ID shows when it stands for no row.
QString notSetText();
// Whether the kind is filled from a list of choices.
bool isListOption(const OptionDef& def, Page page);

// The definitions of a page in the order shown: categories by the smallest
// non-zero csortno of all their options (of any level; all zero: last), then
// by name; options by nsortno, then name.
std::vector<OptionDef> pageOrder(const std::vector<OptionDef>& all, Page page);

// Every definition, read with the user's rights. Throws the server's error.
std::vector<OptionDef> readDefinitions(ds::QELConnect& connection);

struct Choices {
    QStringList captions;
    QStringList values;
    // The list offers no empty choice (the stored value must be one of them).
    bool noBlank = false;
    // Why the option cannot be chosen from a list ("" when it can).
    QString broken;
};

struct ChoiceSources {
    // A text of the definitions in the user's language.
    std::function<QString(const QString&)> translate;
    // The installed printers' names.
    std::function<QStringList()> printers;
};

// The choices of a list option. A table or field the catalogue does not
// know, a condition that does not parse, or a read the server refuses gives
// no choices and the reason in `broken`.
Choices listChoices(const OptionDef& def, ds::QELConnect& connection, const ChoiceSources& sources);

// The value shown in grey for an option the user left unset: the stored
// default, except that an ID option standing for no row shows "0" (the
// choice captioned notSetText) and one standing for the first row of its
// list (optiondefaults.h) shows that row once the choices are known.
QString shownDefault(const OptionDef& def, const QString& storedDefault, const Choices* choices = nullptr);

}  // namespace qel::options
