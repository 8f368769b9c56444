// The document sheet's three parts: the document list (a QELGrid), the head
// and the rows. The head and the rows are reached through IQELDoc and
// SheetPartOps, so the sheet runs (and is tested) with other parts in their
// place; headerPart and browserPart wrap the real ones.
#pragma once

#include "client/document/docinterfaces.h"
#include "client/sheet/docsheetapi.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

namespace qel {

class QELBrowser;
class QELGrid;
class QELHeader;

// What the sheet asks of its header and rows beyond IQELDoc. Every member
// has a do-nothing answer, so a part implements what it has.
class SheetPartOps {
public:
    virtual ~SheetPartOps();
    // Commits the edit in progress into the data; drops the edits.
    virtual void saveChanges() {}
    virtual void discardChanges() {}
    virtual void evaluateAllValidScripts() {}
    // Loads the values again (the header: the cells whose Expr begins with what).
    virtual void refreshData(const QString&) {}
    virtual QString defaultDataScript() { return QString(); }
    virtual void setIsItAddNewByOld(bool) {}
    virtual void setDocName(const QString&) {}
    virtual void setTableName(const QString&) {}
    virtual void setDocNr(int) {}
    virtual void setLanguage(const QString&) {}
    virtual void setRequiredFieldsExist(bool) {}
    // The caption of the first required cell left empty ("" when all are
    // filled); with focus that cell becomes current and takes the focus.
    virtual QString emptyRequired(bool) { return QString(); }
    // A new document's record takes its author (the logged-on user's ID)
    // where it has one.
    virtual void setAuthor(int32_t) {}
    // A drop-down of the part is open.
    virtual bool checkOpenCombos() { return false; }
    // Binds the part again to the data it shows (the rows after the header moved).
    virtual void rebind() {}
    // The rows: the active row sheet's name, its data object (the first
    // sheet's with first), the focus moved inside ("First", "Last", "Next",
    // "Prev"; false when it is to leave the rows), deep links are read with
    // the head record.
    virtual QString activeSheetName() { return QString(); }
    virtual SDObjectPtr rowOB(bool) { return nullptr; }
    virtual bool shiftFocus(const QString&) { return false; }
    virtual bool hasDeepLinks() { return false; }
    virtual Variant parametersCollection() { return Variant(); }
    virtual bool importParameters(const QString&, const QString&) { return false; }
    virtual void cleanup() {}
    // Why the last write of the part was refused ("" when it said nothing).
    virtual QString lastError() { return QString(); }
    // Its error number (0 when none is known).
    virtual int32_t lastErrorNumber() { return 0; }
    // What the part shows, as text to copy: one line per row, cells separated by tabs.
    virtual QString shownText() { return QString(); }
};

// One part of the sheet: its widget (the sheet's splitter takes it), its
// document interface and its operations.
struct SheetPart {
    QWidget* widget = nullptr;
    IQELDoc* doc = nullptr;
    std::shared_ptr<SheetPartOps> ops;
};
using SheetPartFactory = std::function<SheetPart(QWidget* parent)>;
struct SheetParts {
    SheetPartFactory head;   // empty: a QELHeader
    SheetPartFactory rows;   // empty: the installed rows factory, else a QELBrowser
};
// Makes the rows part of every sheet made afterwards (tests); empty: a QELBrowser.
void setRowsPartFactory(SheetPartFactory factory);
const SheetPartFactory& rowsPartFactory();

// The real header and rows browser as parts.
SheetPart headerPart(QELHeader* header);
SheetPart browserPart(QELBrowser* browser);

// The three parts of one sheet, found by their names ("DocList", "DocHead",
// "DocBrow", any case; another name finds none). header and browser are set
// when the part is the real one.
struct SheetPartSet {
    QELGrid* list = nullptr;
    QELHeader* header = nullptr;
    QELBrowser* browser = nullptr;
    SheetPart head;
    SheetPart rows;

    IQELDoc* doc(const QString& name) const;
    QWidget* widget(const QString& name) const;
    // The part's name as the sheet spells it (sheetpart::List, Head or Rows); "" for another name.
    static QString spelled(const QString& name);
};

namespace sheet {
// A sub-command to a part (none: false), with the caller's parameter or without one.
bool passTo(IQELDoc* part, const QString& command, Variant& param);
bool passAlone(IQELDoc* part, const QString& command);
}  // namespace sheet

}  // namespace qel
