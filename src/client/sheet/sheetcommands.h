// The sub-commands of the document sheet (IQELDoc::Execute): a table of
// names, each passing the command on to the sheet's parts (list, header,
// rows) or handling it here. A name the table does not hold answers false
// and changes nothing. The state of the protocol (a bookmark being set, the
// part the last filter went to, the sales dialog) is kept here.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>

namespace qel {

class CompletionDialog;
class IQELDoc;
class QELBug;
class QELDocSheet;
class SheetFocus;
struct SheetState;

class SheetCommands {
public:
    SheetCommands(QELDocSheet& sheet, SheetState& state, SheetFocus& focus, QELBug& bug);
    ~SheetCommands();

    // Runs the sub-command; false for a name the table does not hold.
    bool run(const QString& command, Variant& param);
    // The edit check the last setBookmark posted has run.
    void editCheckDone() { m_editCheckPending = false; }
    // The sales dialog goes with the document.
    void dropSalesDialog();

    // What the handlers use.
    QELDocSheet& sheet() { return m_sheet; }
    SheetState& state() { return m_state; }
    SheetFocus& focus() { return m_focus; }
    // To the active part, which becomes the part of the last filter.
    bool passToActive(const QString& command, Variant& param);

    // The sub-commands with state or more than a few lines.
    bool initialize();
    bool selectRecord(const Variant& param);
    bool onAddNew();
    bool setBookmark(const Variant& bookmark);
    void setRowBookmark(const Variant& bookmark);
    bool clearLastFilterBySel(Variant& param);
    // The filter letters of the document's state; false after an error (status unchanged).
    bool rowFilterStatus(QString& status);
    bool hasOpenDropDown();
    bool afterDataSaveEx();
    bool fieldsList(Variant& param);
    bool setLanguage(const Variant& language);

private:
    QELDocSheet& m_sheet;
    SheetState& m_state;
    SheetFocus& m_focus;
    QELBug& m_bug;
    int m_bookmarkDepth = 0;
    Variant m_chosenBookmark;
    QString m_lastFilterPart;
    bool m_editCheckPending = false;
    // Made at the first save of a sales or purchase document, kept for the later ones.
    std::unique_ptr<CompletionDialog> m_salesDialog;
};

}  // namespace qel
