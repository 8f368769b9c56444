// What the document sheet and its collaborators share: the sheet's document
// object, its three parts, the bound data and layout, and the document's
// edit state. The sheet owns it; each collaborator holds its own state
// besides and reads and writes this one.
#pragma once

#include "client/document/docobject.h"
#include "client/sheet/sheetparts.h"
#include "components/layout/sheetinfo.h"

namespace qel {

struct SheetState {
    DocObjectPtr doc;
    SheetPartSet parts;
    std::shared_ptr<layout::DSInfo> layout;
    // The bound data object, its bookmark and form.
    SDObjectPtr sheetOB;
    Variant sheetBookmark;
    int32_t formId = 0;
    // The record whose table's user fields the layout pass adds.
    SDObjectPtr userFieldsSource;
    QString onDelete;
    QString docName;
    QString tableName;
    bool lister = false;          // the document list is shown
    bool headerShown = true;      // the designer's "Header"
    bool browserShown = true;     // the designer's "Browser"
    bool needLayout = true;       // the next binding applies the layout
    bool headChanged = false;
    bool browChanged = false;
    bool editLocked = false;      // the layout's (or the designer's) lock
    bool whenLocked = false;      // the "When" script's lock
    bool isReport = false;
    bool addNewByOld = false;
    bool keepFocusOnSave = false;
    bool noDocRefresh = false;
    // The refresh after this sheet's own save keeps the rows it has just written.
    bool rowsJustSaved = false;

    // The record cache of the bound document (of the document object's data, else the sheet's).
    ds::CachePtr cache() const;
    // Runs a script function of the form ("" runs nothing and answers Empty).
    Variant runScript(const QString& name, bool noError = false) const;
    // The window's document object (the container's), null outside a window.
    QELDocObject* containerDoc() const;
    // The form of the document (its script owner's).
    FormInfoPtr form() const;
    // The layout has the flag (false without a layout).
    bool layoutFlag(int flag) const { return layout && layout->flag(flag); }
    // A part is shown (the list only while the sheet is a lister).
    bool partVisible(const QString& part) const;
};

}  // namespace qel
