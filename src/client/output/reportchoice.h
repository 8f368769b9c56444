// The reports a user may choose for a data type, as the report choosers list
// them (the one-list chooser's report mode and the print-all dialog): the
// condition on GRReport (the type, the sub-type, hidden reports unless named
// by id), the statement rule of the statement types and the text of each
// entry. Ids named by the caller are taken as numbers only, so a list of ids
// never changes what the condition does.
#pragma once

#include "client/data/dataglobals.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <vector>

class QComboBox;
class QDialog;
class QPushButton;
class QVBoxLayout;

namespace qel::output {

// When the reports named by id join the visible ones.
enum class NamedReports {
    UnlessBothEmpty,   // the one-list chooser: the id or the id list given
    WhenBothGiven,     // the print-all dialog: the id and the id list given
};

struct ReportQuery {
    QString type;          // QELType
    QString subType;       // the report column Type; empty: any
    int32_t reportId = 0;  // DefaultReportID
    QString reportIds;     // DefaultReportIDs, comma-separated
    NamedReports named = NamedReports::UnlessBothEmpty;
};

// What a report chooser is asked for, as its caller sets the properties:
// the data type and sub-type on a session, the report proposed (by id, else
// by name), the reports named by id and the statement of the statement
// types. Both choosers hold one.
struct ReportChoiceRequest {
    QString type;              // QELType
    QString subType;           // SubType
    int16_t serverID = 0;
    int32_t reportId = 0;      // DefaultReportID
    QString reportName;        // DefaultReport
    QString reportIds;         // DefaultReportIDs
    int32_t bqStatement = 0;   // IDBQStatement
    int32_t wqStatement = 0;   // IDWQStatement

    ReportQuery query(NamedReports named) const { return {type, subType, reportId, reportIds, named}; }
};

// One report as the chooser lists it.
struct ReportEntry {
    int32_t id = 0;
    QString name;   // Name as stored
    QString text;   // the entry's text
};

// The ids of a comma-separated list that are whole numbers, in their order.
QList<int32_t> reportIdList(const QString& ids);

// The condition on GRReport: the type (and sub-type) quoted, visible reports
// and those named by id. An id list without a number adds no "in" part.
QString reportCondition(const ReportQuery& query);

// Whether a report row shows for the type under the statement rule: the
// statement types ("?PStatement") list only the reports of their statement
// or of none; a null statement column never shows.
bool statementAllows(const QString& type, int32_t bqStatement, int32_t wqStatement, const Variant& rowBq,
                     const Variant& rowWq);

// A system report ("QEL..." index) shows its name as stored, others in
// upper case; a description follows in parentheses.
QString reportEntryText(const QString& name, const QString& qelIndex, const QString& description);

// The reports of the query on the session, under the user's rights and the
// statement rule, in the order of their ids. A query the database refuses
// is shown by the central error dialog and lists nothing.
std::vector<ReportEntry> readReports(QELDataGlobals& session, ReportQuery query, int32_t bqStatement,
                                     int32_t wqStatement);

// The names of the reports of a type, as stored, in the order of their ids.
QStringList reportNames(QELDataGlobals& session, const QString& type);

// A report list at least as wide as the design's (about 40 characters) and
// the window's title, and as wide as its longest entry up to what a 1280
// pixels wide screen holds; a longer entry shows whole in the tool tip.
// Called again when the window's title changed.
void fitReportList(QComboBox* list, const QWidget* window);

// The choosers' frame, set up once the rows are made: a dialog of a fixed
// size, OK (the default button) and Cancel right-aligned under the rows of
// the box, Ctrl+F4 cancelling. The buttons run the dialog's accept and
// reject and have no text yet.
struct ChooserButtons {
    QPushButton* ok;
    QPushButton* cancel;
};
ChooserButtons frameChooser(QDialog* dialog, QVBoxLayout* box, const QString& okName, const QString& cancelName);

// The choosers are shown modally through a runner of their class: the
// program's runs the dialog's event loop, tests replace it and act on the
// dialog as the user would.
template <class Dialog> using ChooserRun = std::function<void(Dialog&)>;

template <class Dialog> ChooserRun<Dialog>& chooserRun()
{
    static ChooserRun<Dialog> run = [](Dialog& dialog) { dialog.exec(); };
    return run;
}

// Shows the dialog through its runner; its Result afterwards.
template <class Dialog> bool showChooser(Dialog& dialog)
{
    chooserRun<Dialog>()(dialog);
    return dialog.Result();
}

}  // namespace qel::output
