// Default-data templates: a named Basic function FillCellsWithDefaultData per
// object type, kept in GRFilter rows of FilterType 1, that fills a new
// record. The choosers and name prompts belong to the data windows; this is
// the text, the rows and the runs.
#pragma once

#include "client/scripting/scriptman.h"

#include <functional>

namespace qel {
class QELDocObject;
}

namespace qel::scripting {

// The template text: "Function FillCellsWithDefaultData", the header part,
// the rows part (not for the type VDBalanceDoc), "Doc.RefreshHeader" and
// "Doc.RefreshBrowser" after the parts written, the True answer and the end.
// Lines end with CR LF; the parts come with theirs.
QString defaultDataScript(const QString& header, const QString& rows, const QString& cacheType);

// Runs a template text in the collection under the key "###" (read only,
// removed afterwards); true when it ran. A failure is quiet with noError,
// else on the status line with a beep.
bool runDefaultData(ScriptCollection& scripts, const QString& text, bool noError);

// FillCellsWithDefaultData: the shortcut's system template first (STemplateID
// of the form descriptor), then the named template of the document's type
// (the name given from the menu, else the document's DefaultData) unless it
// is the system template. True when a text ran.
bool fillCellsWithDefaultData(QELDocObject& doc, bool fromMenu, const QString& setName);

// Stores the template under the name for the type (names bound as values).
// An existing name is replaced only when confirmOverwrite answers true.
// True when the row was written.
bool saveDefaultData(QELDataGlobals& session, const QString& objectType, const QString& name, const QString& text,
                     const std::function<bool()>& confirmOverwrite);

// Deletes the type's template of the name; the document's DefaultData is
// cleared when it named it. True when a row was deleted.
bool deleteDefaultData(QELDocObject& doc, const QString& name);

}  // namespace qel::scripting
