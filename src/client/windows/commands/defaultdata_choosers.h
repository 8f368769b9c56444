// The default-data sets of a document form as the data windows offer them:
// the pop-up list to choose a set (from the new-record command with the
// ways of copying the current document too), the prompt for a set's name
// when the current values are saved, and the choice of the set to delete.
// The texts, rows and runs of the sets are the scripting library's
// (client/scripting/defaultdata.h); the questions go through replaceable
// functions, so tests answer them.
#pragma once

#include "client/document/docobject.h"

#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace qel::wincmd {

struct DefaultDataUi {
    // Shows the entries; the chosen one, or nullopt when the list was closed.
    std::function<std::optional<QString>(const QString& title, const QStringList& entries)> choose;
    // Asks for the name of a set to save; nullopt when cancelled.
    std::function<std::optional<QString>(const QString& title, const QStringList& existing)> askName;
};
// The program's choosers (list dialogs); tests replace them.
DefaultDataUi& defaultDataUi();

// The names of the saved sets of the document's type, in name order.
QStringList defaultDataSets(QELDocObject& doc);
// The entries of the new-record menu that copy the current document.
QStringList copyEntries();

// ShowDefaultDataList: offers the sets (fromMenu: after the copy entries).
// The choice becomes DefaultDataFromMenu (fromMenu) or DefaultData, the set
// of the next new record. True when an entry was chosen.
bool showDefaultDataList(QELDocObject& doc, bool fromMenu);
// Stores the scripts of the current header and rows values as a named set
// (asks the name; an existing name is replaced only after a Yes). True when stored.
bool saveDefaultDataSet(QELDocObject& doc, const QString& headerScript, const QString& rowsScript);
// Deletes the set the user chooses. True when one was deleted.
bool deleteDefaultDataSet(QELDocObject& doc);

}  // namespace qel::wincmd
