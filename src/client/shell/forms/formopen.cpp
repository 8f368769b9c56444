/*
 * Opens form windows in the MDI area and decides beforehand what each one may show: the right to
 * read, the row order and the filter. FormOpener's showObject brings an open window of the same
 * shortcut forward or hands over to createChild, which checks, loads and registers a new one. The
 * session is reached through the callbacks in Host and OrderSources, so the deciding functions
 * need no session of their own. Report forms take a separate path: reportParameterRow finds or
 * creates the user's row in the report's table, and that row becomes the filter. An empty order
 * text stands for no order.
 */
#include "client/shell/forms/formopen.h"

#include "client/document/docconst.h"
#include "client/document/formkinds.h"
#include "client/shell/rights.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/server.h"
#include "components/sql/sql.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel {

namespace {

using namespace doc;

// A bit in the rights mask: rights of 3 contain it, rights of 1 do not.
constexpr int32_t kReadRight = 2;
constexpr int kNoReadAccess = 628;   // "No read access: %1"
// The structure change after which option lists have their own sort numbers.
constexpr int kOptionSortNumbers = 38987;
// Dynamic property on the sub-window that links it to its shortcut; createChild writes it and
// openWindowOf reads it.
const char* const kShortcutProperty = "qelShortcutId";

bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Fixed orders of object types, tried after the catalogue's flags.
const char* fixedOrder(const QString& type)
{
    // Searched from the top without regard to case, and the first match wins. The texts are
    // literals, so the returned pointer stays valid.
    static const std::pair<const char*, const char*> orders[] = {
        {"BQList", "CODE"},        {"BQStatement", "CODE"},      {"BRPeriod", "CODE"},
        {"BRPeriodBeginning", "CODE"}, {"BRAccountType", "CODE"}, {"GRReport", "CODE"},
        {"QELForms", "CODE"},      {"QELScript", "CODE"},        {"BQBudget", "CODE"},
        {"WQList", "CODE"},        {"WQStatement", "CODE"},      {"GRArtCompletion", "GRARTICLE.CODE"},
        {"WRPerson", "EREMPLOYEE.CODE"}, {"ERPERSON", "EREMPLOYEE.CODE"}, {"GRFilter", "NAME"},
        {"WPTAXRETURNEXTRAS", "YearNum,MonthNum"}, {"WPTaxReturnL6T4", "V4"}, {"WPTaxReturnL6T5", "V5"},
        {"WPTaxReturnL6T6", "V5"}, {"WPTaxReturnL6T6_1", "V6"},  {"WPTaxReturnL6T6_2", "V7"},
        {"WPTaxReturnL7T1", "YearNum"}, {"WPTaxReturnL7T2", "V6"}, {"WPTaxReturnL7T2A", "V6"},
        {"WPTaxReturnL7T3", "V5"}, {"WPTaxReturnL7T4", "V4"},    {"WPTaxReturnL8T1", "V7"},
    };
    for (const auto& [name, order] : orders)
        if (same(type, name))
            return order;
    return nullptr;
}

// An order of plain fields, each ascending or descending ("DocNo DESC,
// DocDate"), as the options dialog offers it: no expression.
bool isFieldOrder(const QString& text)
{
    // The anchors make the whole text match, so one foreign character rejects it. "Len(DocNo)"
    // fails on the bracket, "12" on its leading digit, and an empty text on the missing name.
    static const QRegularExpression fields(
        QStringLiteral(
            "^\\s*[A-Za-z_][A-Za-z0-9_.]*(\\s+(ASC|DESC))?(\\s*,\\s*[A-Za-z_][A-Za-z0-9_.]*(\\s+(ASC|DESC))?)*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return fields.match(text).hasMatch();
}

}  // namespace

// An unknown kind gives None, which createChild takes as nothing to open.
WindowClass windowClassFor(int32_t how)
{
    const WindowKindInfo* kind = windowKindOfForm(how);
    return kind ? kind->windowClass : WindowClass::None;
}

// Narrows the asked kinds to those the form has. With formType 6 and asked 3 the common bits are
// 2, so 2 goes to firstKindOf. With nothing in common the asked kinds stand, but the MultiSheet
// bit is dropped unless it was the sole request.
int32_t linkWindowKind(int32_t formType, int32_t asked)
{
    const int32_t k = (formType & asked) != 0 ? (formType & asked)
                                              : (asked == formkind::MultiSheet ? asked : asked & ~formkind::MultiSheet);
    return doc::firstKindOf(k);
}

// ---------------------------------------------------------------- orders

QString checkedOrder(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    try {
        // The parser serves as a check: the trimmed text itself is returned, not a rewritten form.
        // Text that is empty, has no terms or does not parse gives an empty result, so callers can
        // fall back to another order.
        return sql::OrderBy::parse(t, sql::Dialect::Jet).isEmpty() ? QString() : t;
    } catch (const std::exception&) {
        return QString();
    }
}

// Goes from the special to the general: two named types, registers, documents, the fixed list,
// option lists, and ID for the rest. A type that the catalogue does not know gets no order, as its
// columns are unknown too.
QString defaultOrder(const QString& type, const OrderSources& sources)
{
    const std::optional<OrderSources::TypeEntry> entry = sources.entry ? sources.entry(type) : std::nullopt;
    if (!entry)
        return QString();
    // These two names are tested before the flags, so their own order wins even if the type is
    // marked as a register or document.
    if (same(type, "QELLog"))
        return QStringLiteral("TS DESC");
    if (same(type, "WRHoliday"))
        return QStringLiteral("BeginDate");
    if (entry->isRegister)
        return QStringLiteral("CODE");
    if (entry->isDocument) {
        // The user's documents order: the terms of a saved order, by its
        // number, or an order the options dialog offers ("DocNo DESC").
        QString order;
        // Separates a number from a text. "12" loads the terms of saved order 12, "DocNo DESC" is
        // used as written, and "0" is a number but no valid one, so it matches neither branch and
        // the fallback below applies.
        bool ok = false;
        const QString chosen = sources.userOption ? sources.userOption(QStringLiteral("GDocument"),
                                                                       QStringLiteral("DocumentsOrder"))
                                                  : QString();
        const int32_t filterId = chosen.trimmed().toInt(&ok);
        // Saved terms pass the same check as typed ones, so terms that do not parse count as no
        // order.
        if (ok && filterId > 0 && sources.filterTerms)
            order = checkedOrder(sources.filterTerms(filterId));
        else if (!ok && isFieldOrder(chosen))
            order = checkedOrder(chosen);
        // Without a usable choice documents are sorted by ID, unless the system option turns this
        // off; then the order stays empty. An unset option reads as "False" and so keeps the
        // sorting.
        if (order.isEmpty()) {
            const QString off = sources.systemOption
                                    ? sources.systemOption(QStringLiteral("Database"), QStringLiteral("NoDocumentOrder"))
                                    : QString();
            if (!Variant(off.isEmpty() ? QStringLiteral("False") : off).isTrue())
                order = QStringLiteral("ID");
        }
        return order;
    }
    if (const char* fixed = fixedOrder(type))
        return QString::fromLatin1(fixed);
    if (same(type, "QELOptionList")) {
        const QString change = sources.systemOption
                                   ? sources.systemOption(QStringLiteral("Database"), QStringLiteral("LastStrucChange"))
                                   : QString();
        // A missing or unreadable value converts to 0 and so selects the older columns. 38986
        // still gives "Category, Name"; 38987 is the first value that sorts by the number columns.
        return change.trimmed().toInt() < kOptionSortNumbers ? QStringLiteral("Category, Name")
                                                             : QStringLiteral("CSortNo, NSortNo, Category, Name");
    }
    return QStringLiteral("ID");
}

// The callbacks hold the session weakly, so they do not prolong its life, and they answer empty
// once it is gone. A null session leaves them all unset, which defaultOrder treats as an unknown
// type.
OrderSources OrderSources::of(const DataGlobalsPtr& session)
{
    OrderSources s;
    if (!session)
        return s;
    const std::weak_ptr<QELDataGlobals> weak = session;
    s.entry = [weak](const QString& type) -> std::optional<TypeEntry> {
        const DataGlobalsPtr g = weak.lock();
        const ds::ServerPtr server = g ? g->Server() : nullptr;
        if (!server)
            return std::nullopt;
        const ds::ParamsPtr types = server->ObjectTypes();
        const ds::ParamsPtr entry = types ? types->child(type) : nullptr;
        if (!entry)
            return std::nullopt;
        return TypeEntry{entry->flag(QStringLiteral("isDocument")), entry->flag(QStringLiteral("isRegister"))};
    };
    // A negative user stands for the session's user, looked up at each call; the system options
    // are read with user 0.
    const auto option = [weak](int32_t user, const QString& category, const QString& name) {
        const DataGlobalsPtr g = weak.lock();
        const std::shared_ptr<ds::QELConnect> c = g ? g->QELConnect() : nullptr;
        return c ? c->ReadOption(user < 0 ? g->UserID() : user, category, name, Variant(QString())).toText()
                 : QString();
    };
    s.userOption = [option](const QString& category, const QString& name) { return option(-1, category, name); };
    s.systemOption = [option](const QString& category, const QString& name) { return option(0, category, name); };
    // The number is a parsed whole number: it is the only part of the
    // condition that comes from outside.
    s.filterTerms = [weak](int32_t filterId) {
        const DataGlobalsPtr g = weak.lock();
        const std::shared_ptr<ds::QELConnect> c = g ? g->QELConnect() : nullptr;
        if (!c)
            return QString();
        ds::ReadRequest request;
        request.source = QStringLiteral("GRFilter");
        request.fields = QStringList{QStringLiteral("Terms")};
        request.filter = QStringLiteral("ID=") + QString::number(filterId);
        request.limit = 1;
        const ds::RowSet rows = c->readRows(request);
        // A number without a row gives an empty text, which checkedOrder turns into no order.
        return rows.rows.empty() || rows.rows.front().empty() ? QString() : rows.rows.front().front().toText();
    };
    return s;
}

// ---------------------------------------------------------------- report rows

namespace {

// These names serve both the filters that search for rows and the columns that are written, so a
// row is found again by what was stamped on it.
const QString kUserColumn = QStringLiteral("IDQELUser");
const QString kFormColumn = QStringLiteral("IDQELForms");
const QString kShortcutColumn = QStringLiteral("IDQELShortcut");

// The session's parameter tables, read and written through the connection
// under the user's rights. A missing column answers nullopt; any other
// failure passes to the caller.
class SessionReportRows : public ReportParameterRows {
public:
    explicit SessionReportRows(const DataGlobalsPtr& session) : m_session(session) {}

    // With shortcut 0 the filter leaves the shortcut out, so a row of this form matches whatever
    // its shortcut. User 5, form 12 and shortcut 3 give "IDQELUser=5 and IDQELForms=12 and
    // IDQELShortcut=3". The form and shortcut columns are among the fields, so that a table
    // without them answers nullopt.
    std::optional<std::vector<int32_t>> ofForm(const QString& table, int32_t user, int32_t formId,
                                               int32_t shortcutId) override
    {
        QString filter = kUserColumn + QLatin1Char('=') + QString::number(user) + QStringLiteral(" and ") + kFormColumn
                         + QLatin1Char('=') + QString::number(formId);
        if (shortcutId != 0)
            filter += QStringLiteral(" and ") + kShortcutColumn + QLatin1Char('=') + QString::number(shortcutId);
        return ids(table, {QStringLiteral("ID"), kUserColumn, kFormColumn, kShortcutColumn}, filter);
    }

    // A general row has neither form nor shortcut. Missing columns give an empty list here;
    // reportParameterRow has by then learned from ofForm whether they exist.
    std::vector<int32_t> general(const QString& table, int32_t user) override
    {
        const QString filter = kUserColumn + QLatin1Char('=') + QString::number(user) + QStringLiteral(" and ")
                               + kFormColumn + QStringLiteral(" is null and ") + kShortcutColumn
                               + QStringLiteral(" is null");
        return ids(table, {QStringLiteral("ID"), kUserColumn, kFormColumn, kShortcutColumn}, filter)
            .value_or(std::vector<int32_t>());
    }

    // Names just the id and the user column, so it also works on tables without form columns.
    std::optional<std::vector<int32_t>> ofUser(const QString& table, int32_t user) override
    {
        return ids(table, {QStringLiteral("ID"), kUserColumn}, kUserColumn + QLatin1Char('=') + QString::number(user));
    }

    // The new row carries the user alone and so is a general row until stamp marks it.
    int32_t add(const QString& table, int32_t user) override
    {
        return connection()->insertRow(table, {kUserColumn}, {Variant::fromLong(user)});
    }

    void stamp(const QString& table, int32_t id, int32_t formId, int32_t shortcutId) override
    {
        QStringList columns;
        std::vector<Variant> values;
        for (ReportRowColumn& c : reportRowMark(formId, shortcutId)) {
            columns << c.name;
            values.push_back(std::move(c.value));
        }
        connection()->updateRow(table, id, columns, values);
    }

private:
    // Fetched anew for each operation, as the session may have ended in between; that is then
    // reported as an error rather than as an empty result.
    std::shared_ptr<ds::QELConnect> connection() const
    {
        const DataGlobalsPtr g = m_session.lock();
        std::shared_ptr<ds::QELConnect> c = g ? g->QELConnect() : nullptr;
        if (!c)
            ds::fail(ds::err::NotConnected);
        return c;
    }

    // Returns the first field of each row, so every caller must list ID first. An empty list means
    // that no row exists yet, while nullopt means that the table lacks a column;
    // reportParameterRow chooses its path by this difference.
    std::optional<std::vector<int32_t>> ids(const QString& table, const QStringList& fields, const QString& filter)
    {
        ds::ReadRequest request;
        request.source = table;
        request.fields = fields;
        request.filter = filter;
        ds::RowSet rows;
        try {
            rows = connection()->readRows(request);
        } catch (const Error& e) {
            // Other errors must pass on: taken as a missing column, they would send the caller
            // down the path for one row per user.
            if (e.number() == ds::err::NoSuchColumn)
                return std::nullopt;
            throw;
        }
        std::vector<int32_t> out;
        for (const std::vector<Variant>& row : rows.rows)
            if (!row.empty())
                out.push_back(row.front().toLong());
        return out;
    }

    std::weak_ptr<QELDataGlobals> m_session;
};

}  // namespace

std::vector<ReportRowColumn> reportRowMark(int32_t formId, int32_t shortcutId)
{
    // An id of 0 is stored as null, because general() searches with "is null". Form 12 without a
    // shortcut gives IDQELForms 12 and IDQELShortcut null.
    const auto link = [](int32_t id) { return id != 0 ? Variant::fromLong(id) : Variant::null(); };
    return {{kFormColumn, link(formId)}, {kShortcutColumn, link(shortcutId)}};
}

// The mark of reportRowMark with the user in front, for a row that is described in full.
std::vector<ReportRowColumn> reportRowOwner(int32_t user, int32_t formId, int32_t shortcutId)
{
    std::vector<ReportRowColumn> out{{kUserColumn, Variant::fromLong(user)}};
    for (ReportRowColumn& c : reportRowMark(formId, shortcutId))
        out.push_back(std::move(c));
    return out;
}

std::shared_ptr<ReportParameterRows> ReportParameterRows::of(const DataGlobalsPtr& session)
{
    return std::make_shared<SessionReportRows>(session);
}

// Finds the row, or makes one. Say user 5 opens form 12, has no row for it, but has general row 7:
// row 7 is stamped with form 12 and returned. When form 13 follows, row 7 is no longer general, so
// a new row is added and stamped.
std::optional<int32_t> reportParameterRow(ReportParameterRows& rows, const QString& table, int32_t user,
                                          int32_t formId, int32_t shortcutId)
{
    if (const std::optional<std::vector<int32_t>> own = rows.ofForm(table, user, formId, shortcutId)) {
        if (!own->empty())
            return own->front();
        // The user's general row is taken over by the first form that finds it.
        const std::vector<int32_t> general = rows.general(table, user);
        const int32_t id = general.empty() ? rows.add(table, user) : general.front();
        // Stamping makes the next call find this row through ofForm; unstamped, it would stay
        // general and the next form would take it over.
        rows.stamp(table, id, formId, shortcutId);
        return id;
    }
    // One row per user.
    const std::optional<std::vector<int32_t>> mine = rows.ofUser(table, user);
    // Without even a user column the table has no rows per user, and the form then opens with the
    // request's own filter.
    if (!mine)
        return std::nullopt;
    return mine->empty() ? rows.add(table, user) : mine->front();
}

// Finding the row can insert or stamp one, so this does more than build a text. The report's
// object type doubles as the name of its parameter table. On nullopt createChild uses the ordinary
// order and filter.
std::optional<QString> reportRowFilter(const FormRequest& request, const FormOpener::Host& host)
{
    if (request.how != formkind::Report || !host.reportRows || !host.userId)
        return std::nullopt;
    const std::optional<int32_t> row = reportParameterRow(*host.reportRows, request.objectType, host.userId(),
                                                          request.formId, request.shortcutId);
    if (!row)
        return std::nullopt;
    return QStringLiteral("ID=") + QString::number(*row);
}

// ---------------------------------------------------------------- opener

FormOpener::FormOpener(QMdiArea& area, FormWindowFactory& factory, Host host)
    : m_area(&area), m_factory(factory), m_host(std::move(host))
{
}

// Wires the host to a session. The message box callback stays unset, so mayReadForm falls back to
// QELMsgBox.
FormOpener::Host FormOpener::Host::of(const DataGlobalsPtr& session)
{
    Host host;
    host.rights = [](const QString& type, int16_t serverId) {
        int32_t item = 0;
        return UIGlobalRights::GetObjectRights(type, serverId, item, -1);
    };
    host.typeName = [session](const QString& type, int16_t) {
        return session ? session->Translate(type, lang::Identifiers, UIStrings::UILanguage()) : type;
    };
    host.orders = OrderSources::of(session);
    host.reportRows = ReportParameterRows::of(session);
    const std::weak_ptr<QELDataGlobals> weak = session;
    host.userId = [weak] {
        const DataGlobalsPtr g = weak.lock();
        return g ? g->UserID() : 0;
    };
    return host;
}

// A host without a rights callback counts as having no rights, so the form is refused. A refusal
// shows a message, so one call per opening is enough.
bool mayReadForm(const FormRequest& request, const FormOpener::Host& host)
{
    const int32_t rights = host.rights ? host.rights(request.objectType, request.serverId) : 0;
    if ((rights & kReadRight) != 0)
        return true;
    const QString name = host.typeName ? host.typeName(request.objectType, request.serverId) : request.objectType;
    const QString prompt = UIStrings::GetUIString(kNoReadAccess, QStringList{name.isEmpty() ? request.objectType : name});
    if (host.msgBox)
        host.msgBox(prompt, msgstyle::Exclamation);
    else
        QELMsgBox(prompt, msgstyle::Exclamation);
    return false;
}

QMdiSubWindow* FormOpener::openWindowOf(int32_t shortcutId) const
{
    // 0 must not be searched for: windows opened without a shortcut carry 0, and so does the
    // conversion of a missing property, so unrelated windows would match.
    if (!m_area || shortcutId == 0)
        return nullptr;
    for (QMdiSubWindow* w : m_area->subWindowList())
        if (w->property(kShortcutProperty).toInt() == shortcutId)
            return w;
    return nullptr;
}

// Reuses the window of the same shortcut unless a copy is wanted. Requests without a shortcut lead
// to a new window each time.
FormWindow* FormOpener::showObject(const FormRequest& request, bool openCopy)
{
    if (!openCopy) {
        if (QMdiSubWindow* open = openWindowOf(request.shortcutId)) {
            // A minimised window would stay an icon when merely shown and activated, so it is
            // restored first.
            if (open->isMinimized())
                open->showNormal();
            open->show();
            m_area->setActiveSubWindow(open);
            // The area knows sub-windows only, so the matching form comes from the opener's own
            // records.
            for (const auto& [window, form] : m_windows)
                if (window == open)
                    return form.get();
            return nullptr;
        }
    }
    FormWindow* window = createChild(request);
    if (window)
        window->focusHeader();
    return window;
}

// The steps run from cheap refusals to lasting effects. Until the sub-window exists, an early
// return frees the form window through its unique_ptr and leaves nothing in the area.
FormWindow* FormOpener::createChild(const FormRequest& request)
{
    const WindowClass windowClass = windowClassFor(request.how);
    if (windowClass == WindowClass::None || !m_area)
        return nullptr;
    // Must come before the report row is sought, as that step can write to the database and a
    // refused user should cause no row.
    if (!mayReadForm(request, m_host))
        return nullptr;
    // A report form shows the user's parameter row, in no order.
    const std::optional<QString> reportRow = reportRowFilter(request, m_host);
    std::unique_ptr<FormWindow> window = m_factory.create(windowClass, request);
    if (!window)
        return nullptr;
    QString order;
    if (!reportRow) {
        // An order in the request that does not parse is treated like a missing one and replaced
        // by the type's default.
        order = checkedOrder(request.order);
        if (order.isEmpty())
            order = defaultOrder(request.objectType, m_host.orders);
    }
    // Loading comes before the window joins the area, so a failed load shows no empty frame. A
    // report row takes the place of the request's filter; the two are not combined.
    if (!window->load(request, order, reportRow ? *reportRow : request.filter.trimmed()))
        return nullptr;
    QMdiSubWindow* sub = m_area->addSubWindow(window->widget());
    sub->setProperty(kShortcutProperty, request.shortcutId);
    // The title the window gave itself (the form's caption in the user's
    // language); the request's name only for a window without one.
    const QString title = window->widget()->windowTitle();
    sub->setWindowTitle(title.isEmpty() ? request.name : title);
    // The picture of the window's kind, which the window chose while it loaded.
    if (window->widget()->testAttribute(Qt::WA_SetWindowIcon))
        sub->setWindowIcon(window->widget()->windowIcon());
    // Closing thus destroys the sub-window, and its destroyed signal is what removes the record
    // below.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    // Taken before the unique_ptr is moved into the records; the move leaves the object at the
    // same address, so the pointer stays good for the handler and the caller.
    FormWindow* shown = window.get();
    // The window's record goes with its window. The sub-window is half
    // destroyed by then (no longer a QMdiSubWindow): the record is found by
    // its form, not through a pointer to the sub-window.
    QObject::connect(sub, &QObject::destroyed, &m_guard, [this, shown] {
        // Records whose sub-window pointer is already cleared go as well. Erasing a record
        // destroys its FormWindow, so a pointer from showObject or createChild must not be used
        // after the window is closed.
        std::erase_if(m_windows, [shown](const auto& entry) { return entry.second.get() == shown || entry.first.isNull(); });
    });
    m_windows.emplace_back(sub, std::move(window));
    // The caller gets a borrowed pointer; the record in m_windows owns the window.
    return shown;
}

}  // namespace qel
