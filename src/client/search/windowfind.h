// How a data window finds: it describes the part the user searches
// (FindPart) and keeps what it needs between finds (FindMemory); ask()
// fills its kept find dialog from them and from the user's stored choices,
// shows it, stores the codes the user changed and answers the choices;
// prepare() hands the choices to a find runner. The window then shows the
// runner (findrunner.h) and reads what it left.
//
//     search::FindChoices c;
//     if (auto chosen = search::WindowFind::ask(dialog, *doc, part, memory)) {
//         search::FindRunner r;
//         search::WindowFind::prepare(r, *chosen, doc, bookmark);
//         r.Show();
//         if (!r.FilterCondition.isEmpty()) ... filter by it (a runner of FilterBySelection)
//     }
//
// The user's choices are options of the section "Find", each key followed
// by the form ID, a point and the shortcut ID: "FindDirection." and
// "FindMatch." (the window's find), "LocalFindDirection." and
// "LocalFindMatch." (the local row find), "FindFilter." (a list window),
// "FindFilterHead.", "FindFilterList.", "FindFilterBrow." and
// "FindFilterRow." (the find filter of a document window's header, document
// list, rows browser and local row find; a sheet without parts has none).
// The window's find writes a code only when the user confirmed another one
// than the dialog showed; the local row find writes its three codes after
// every confirmed find. On a database server the system option
// "FavorSearchByStartOfField" (section "General") opens the window's find
// with "Start of Field" where the user stored "Any Part of Field" or
// nothing, until the user confirms another match in that window; the local
// row find does not read it.
#pragma once

#include "client/document/docobject.h"
#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

#include <optional>

namespace qel::search {

class FindDialog;
class FindRunner;

// The part of a window the user searches.
struct FindPart {
    int mode = 2;                 // findmode::
    bool localFind = false;       // the local row find of a document window
    bool listWindow = false;      // the list window (its find filter key is "FindFilter.")
    int16_t serverID = 0;
    ds::CachePtr rows;            // the rows searched (completion, typed field names)
    Variant cells;                // the part's cells (a one- or two-dimensional array)
    QString currentExpr;          // the current cell's expression
    QString currentText;          // the current cell's text
};

// What a window keeps between its finds.
struct FindMemory {
    QString lastField;            // the field found last ("" none)
    QString lastText;             // the text found last
    std::optional<bool> favorStart;   // "FavorSearchByStartOfField", read at the first find
    bool matchConfirmed = false;  // the user confirmed another match than the one shown
    // The codes the dialog showed at the last fill (-1: none stored).
    int shownDirection = -1;
    int shownMatch = -1;
    int shownFilter = 0;
};

// The choices read back from the dialog.
struct FindChoices {
    QString field;                // system names
    QString text;                 // a number field's number written plainly
    int direction = 0;
    int match = 3;
    int filter = 0;
    ObjectPtr cell;               // the chosen cell; Nothing for a typed name
};

// The stored codes of a window's find.
class FindOptions {
public:
    static constexpr const char* Section = "Find";
    // The keys of the part's codes for the window's form and shortcut.
    FindOptions(QELDocObject& doc, const FindPart& part);
    QString directionKey() const { return m_prefix + m_direction + m_suffix; }
    QString matchKey() const { return m_prefix + m_match + m_suffix; }
    // "" for a part without a find filter.
    QString filterKey() const { return m_filter.isEmpty() ? QString() : m_filter + m_suffix; }
    // -1 when not stored (or not a number).
    int read(const QString& key) const;
    void write(const QString& key, int code) const;

private:
    QELDocObject& m_doc;
    QString m_prefix;       // "" or "Local"
    QString m_direction = QStringLiteral("FindDirection.");
    QString m_match = QStringLiteral("FindMatch.");
    QString m_filter;       // "FindFilterHead." ...
    QString m_suffix;       // "<form ID>.<shortcut ID>"
};

class WindowFind {
public:
    // Fills the dialog from the part, the memory and the stored choices,
    // shows it modally and, when confirmed, stores the codes that changed,
    // remembers the field and text and answers the choices; nullopt when
    // cancelled.
    static std::optional<FindChoices> ask(FindDialog& dialog, QELDocObject& doc, const FindPart& part,
                                          FindMemory& memory);
    // Fills the dialog as ask() does, without showing it (ask's first half).
    static void fill(FindDialog& dialog, QELDocObject& doc, const FindPart& part, FindMemory& memory);
    // Reads the confirmed dialog back as ask() does (its second half).
    static FindChoices takeChoices(const FindDialog& dialog, QELDocObject& doc, const FindPart& part,
                                   FindMemory& memory);
    // The runner of a find with the choices: in the window's data (rows:
    // none), or in the rows of a document sheet.
    static void prepare(FindRunner& runner, const FindChoices& choices, const DocObjectPtr& doc,
                        const Variant& bookmark, const SDObjectPtr& rows = nullptr);
    // The one dialog of the local row find of every document window, made
    // on first use (captioned "Find in rows") and kept while the program runs.
    static FindDialog& localFindDialog();
};

}  // namespace qel::search
