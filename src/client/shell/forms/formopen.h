// Opening forms in the main window.
//
// A form opens in the window class its kind asks for (list, document,
// multi-sheet document; report and read-only forms in the document window),
// after the user's read right on its object type was checked. The windows
// themselves are made by a FormWindowFactory (the data windows' module gives
// the real one; tests give fakes), so the opening rules stand apart from the
// windows. Each window keeps its shortcut id, so opening an open shortcut
// again brings its window forward unless a further copy is asked for.
//
// A form without an order of its own gets the default order of its object
// type; for documents that is the user's chosen documents order, the terms of
// a stored filter read by its number and accepted only as an order text.
//
// A report form shows one row of its parameter table: the user's own, the
// parameters he fills before the report runs, kept from one opening to the
// next for each form and shortcut.
#pragma once

#include "client/data/dataglobals.h"
#include "client/shell/forms/windowkinds.h"
#include "platform/variant.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qel {

// The window class of a window kind (1 list, 2 document, 4 multi-sheet, 8
// report form, 32 read-only document; the registry of window kinds
// decides); None for any other kind.
WindowClass windowClassFor(int32_t how);
// The kind a linked form opens as: the kinds the form has (formType) and the
// caller asks for (asked, a set of kind bits; 0: the form's own).
int32_t linkWindowKind(int32_t formType, int32_t asked);

// What the opener needs to know to open one form.
struct FormRequest {
    int32_t how = 0;            // the window kind
    QString name;               // the caption
    int32_t shortcutId = 0;     // 0: opened without a shortcut
    int32_t formId = 0;
    int16_t serverId = 1;
    QString objectType;         // the forms row's QelID
    QString order;              // the run-time or descriptor order; empty: the default
    QString filter;
    bool locked = false;
};

// A list or document window as the opener sees it. Once shown, its widget
// belongs to its sub-window.
class FormWindow {
public:
    virtual ~FormWindow() = default;
    virtual QWidget* widget() = 0;
    // Loads the window's data with the order and filter the opener chose.
    virtual bool load(const FormRequest& request, const QString& order, const QString& filter) = 0;
    // Puts the focus into the window's header (after ShowObject).
    virtual void focusHeader() {}
};

class FormWindowFactory {
public:
    virtual ~FormWindowFactory() = default;
    virtual std::unique_ptr<FormWindow> create(WindowClass windowClass, const FormRequest& request) = 0;
};

// Where the default order of an object type comes from.
struct OrderSources {
    struct TypeEntry {
        bool isDocument = false;
        bool isRegister = false;
    };
    // The type's entry in the server's object catalogue; nullopt without one.
    std::function<std::optional<TypeEntry>(const QString& type)> entry;
    // An option of the logged-on user ("" when not set).
    std::function<QString(const QString& category, const QString& name)> userOption;
    // The terms of the stored filter with this number ("" when none).
    std::function<QString(int32_t filterId)> filterTerms;
    // A database-wide option ("" when not set).
    std::function<QString(const QString& category, const QString& name)> systemOption;

    // The sources of a logged-on session.
    static OrderSources of(const DataGlobalsPtr& session);
};

// The order text when it is one the translator reads as an order; "" else.
QString checkedOrder(const QString& text);
// The default order of an object type (empty when none applies).
QString defaultOrder(const QString& type, const OrderSources& sources);

// The rows of report parameter tables as the opener reads and writes them
// (the session's through the connection, with the user's rights; tests give
// a fake). Every condition is made of numbers only.
class ReportParameterRows {
public:
    virtual ~ReportParameterRows() = default;
    // The ids of the user's rows of the form, and of the shortcut when it is
    // not 0; nullopt when the table has no form and shortcut columns.
    virtual std::optional<std::vector<int32_t>> ofForm(const QString& table, int32_t user, int32_t formId,
                                                       int32_t shortcutId) = 0;
    // The ids of the user's rows of no form and no shortcut.
    virtual std::vector<int32_t> general(const QString& table, int32_t user) = 0;
    // The ids of the user's rows; nullopt when the table has no user column.
    virtual std::optional<std::vector<int32_t>> ofUser(const QString& table, int32_t user) = 0;
    // A new row of the user; its id.
    virtual int32_t add(const QString& table, int32_t user) = 0;
    // Marks the row as the form's and the shortcut's (0: none, kept empty).
    virtual void stamp(const QString& table, int32_t id, int32_t formId, int32_t shortcutId) = 0;

    // The rows of a logged-on session.
    static std::shared_ptr<ReportParameterRows> of(const DataGlobalsPtr& session);
};

// The columns of a report parameter row and the values that make it the
// user's row of a form and shortcut (an id of 0 stays empty): what the opener
// stamps on the row it chooses and a window writes on a row it adds.
struct ReportRowColumn {
    QString name;
    Variant value;
};
std::vector<ReportRowColumn> reportRowMark(int32_t formId, int32_t shortcutId);
std::vector<ReportRowColumn> reportRowOwner(int32_t user, int32_t formId, int32_t shortcutId);

// The user's parameter row of a report form: his row of the form (and
// shortcut); else his general row, which the form takes over; else a new row
// of the form. A table without form columns keeps one row per user. nullopt
// when the table keeps no rows per user (the form then shows the table as
// any other form).
std::optional<int32_t> reportParameterRow(ReportParameterRows& rows, const QString& table, int32_t user,
                                          int32_t formId, int32_t shortcutId);

class FormOpener {
public:
    // What the opener asks of the program; each may be left empty.
    struct Host {
        // The user's rights on an object type of a server (bit 2: read).
        std::function<int32_t(const QString& type, int16_t serverId)> rights;
        // The message box (prompt, style); empty: QELMsgBox.
        std::function<int32_t(const QString&, int32_t)> msgBox;
        // The type's name in the user's language (the session's translation).
        std::function<QString(const QString& type, int16_t serverId)> typeName;
        OrderSources orders;
        // Report forms: the parameter rows and the logged-on user's id.
        std::shared_ptr<ReportParameterRows> reportRows;
        std::function<int32_t()> userId;

        // The program's: the session's object rights and translation.
        static Host of(const DataGlobalsPtr& session);
    };

    FormOpener(QMdiArea& area, FormWindowFactory& factory, Host host);

    // Opens the form; with openCopy false an open window of the same
    // shortcut comes forward instead. The window shown, nullptr when none.
    FormWindow* showObject(const FormRequest& request, bool openCopy);
    // Opens a new window of the form; nullptr when the kind has no window
    // class or the user may not read the form's data.
    FormWindow* createChild(const FormRequest& request);

    // The window of an open shortcut; nullptr when it is not open.
    QMdiSubWindow* openWindowOf(int32_t shortcutId) const;

private:
    QPointer<QMdiArea> m_area;
    FormWindowFactory& m_factory;
    Host m_host;
    std::vector<std::pair<QPointer<QMdiSubWindow>, std::unique_ptr<FormWindow>>> m_windows;
    // Ends the windows' clean-up connections when the opener goes first.
    QObject m_guard;
};

// The user's read right (bit 2) on the form's object type; without it text
// 628 names the type in the user's language and the answer is false.
bool mayReadForm(const FormRequest& request, const FormOpener::Host& host);

// The filter of a report form's data: "ID=" and the user's parameter row,
// loaded in no order; nullopt for any other form, or a report whose table
// keeps no rows per user (it loads as any other form).
std::optional<QString> reportRowFilter(const FormRequest& request, const FormOpener::Host& host);

}  // namespace qel
