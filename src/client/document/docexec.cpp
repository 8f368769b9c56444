// The smaller services of the document object: the named command Execute,
// the window caption with the document currency, the currency view, the
// order dialog, the tax change of a copied document, the tool-tip setting,
// the per-user option store, the filters of look-up lists (input filter,
// combined link filter, archive filter) and the company credit look-up.
#include "client/document/docobject.h"

#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "client/document/docsupport.h"
#include "client/document/forminfo.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/core/session.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QDate>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <cmath>

namespace qel {

using namespace docsupport;

namespace {

// Passes a missing session on as a null connection, so callers need one test for both cases.
std::shared_ptr<ds::QELConnect> sessionConnection(const DataGlobalsPtr& session)
{
    return session ? session->QELConnect() : nullptr;
}

// A late-bound member of a cell object; Empty when it has none.
Variant cellMember(const ObjectPtr& cell, const char* name)
{
    const QString member = QLatin1String(name);
    // Cells differ in the members they have, so the member is asked for first. A null cell and a
    // missing member give the same Empty value, which callers turn into 0 or a text.
    if (!cell || !cell->hasMember(member))
        return Variant();
    return cell->get(member);
}

// Does nothing for a null cell or one without the member. A cell that lacks InputFilter therefore
// cannot keep a loaded filter, and LoadInputFilter reads it again at each call.
void setCellMember(const ObjectPtr& cell, const char* name, const Variant& value)
{
    const QString member = QLatin1String(name);
    if (cell && cell->hasMember(member))
        cell->set(member, value);
}

}  // namespace

// The rate as the caption shows it: "Fixed" for 0, else with 6 - (its
// order of magnitude) decimals, at least 1.
QString formatCurrencyRate(double rate)
{
    // This test must come first, since the logarithm of 0 is not finite and could not be turned
    // into a number of decimals.
    if (rate == 0)
        return QStringLiteral("Fixed");
    // The logarithm is rounded to the nearest integer, not cut off. A rate of 7.45 has logarithm
    // 0.87, so magnitude 1 and 5 decimals: "7.45000". A rate of 0.0085 has magnitude -2 and gets 8
    // decimals: "0.00850000". From magnitude 5 upwards the minimum of one decimal holds.
    const int magnitude = int(std::nearbyint(std::log10(std::fabs(rate))));
    const int decimals = std::max(1, 6 - magnitude);
    return QString::number(rate, 'f', decimals);
}

// Runs the massMail hook when the name is MassMail in any letter case and the hook is set. Another
// name is passed over without a message, and the result is Empty in each case, so a caller cannot
// learn from it whether anything ran.
Variant QELDocObject::Execute(const QString& name, const ObjectPtr& params)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.Execute"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (name.compare(QLatin1String("MassMail"), Qt::CaseInsensitive) == 0 && documentHooks().massMail)
            p.step([&] { documentHooks().massMail(*this, params); });
    });
    return Variant();
}

QString QELDocObject::SetCaption()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.SetCaption"));
    p.setErrorAction(action::GoOn);
    return p.run(QString(), [&]() -> QString {
        QString caption;
        p.step([&] {
            if (FormInfoPtr f = FInfo())
                caption = f->Caption();
        });
        // Without a caption from the descriptor nothing is added and the window keeps the title it
        // has; otherwise a currency suffix could stand there alone.
        if (caption.isEmpty())
            return caption;
        // Only a document with a currency of its own gets the bracket. The returns inside this
        // step leave just the step, so the currency view below is still added. An "Invoice" in EUR
        // at 7.45, viewed in base currency, becomes "Invoice [EUR 7.45000] (Base Currency)".
        if (isDocFunc && Doc_CurID != 0)
            p.step([&] {
                const DataGlobalsPtr session = GData();
                const auto connection = sessionConnection(session);
                if (!connection)
                    return;
                const int32_t base =
                    connection->ReadOption(0, QStringLiteral("GRCurrency"), QStringLiteral("BaseCurrency"), Variant(0))
                        .toLongOr(0);
                // The bracket marks a departure from the base currency, so it is left out when the
                // document uses that currency or when no base currency is set to compare with.
                if (base == 0 || base == Doc_CurID)
                    return;
                const ds::CachePtr row = ds::cacheOf(Variant(session->Server()->OpenRecords(
                    QStringLiteral("GRCurrency"), QString(), QStringLiteral("ID=") + QString::number(Doc_CurID),
                    QStringLiteral("Code"), 1)));
                if (row && row->RecordCount() > 0) {
                    row->MoveFirst();
                    caption += QStringLiteral(" [") + row->Field(QStringLiteral("Code")).toText() + QLatin1Char(' ')
                               + formatCurrencyRate(Doc_CurRate) + QLatin1Char(']');
                }
            });
        // The own mode, not the inherited one.
        if (m_currencyMode.compare(QLatin1String("BASE"), Qt::CaseInsensitive) == 0)
            caption += QStringLiteral(" (") + UIStrings::textOr(258, QStringLiteral("Base Currency")) + QLatin1Char(')');
        else if (m_currencyMode.compare(QLatin1String("REF"), Qt::CaseInsensitive) == 0)
            caption += QStringLiteral(" (") + UIStrings::textOr(259, QStringLiteral("Reference Currency"))
                       + QLatin1Char(')');
        else if (isReport())
            caption += QStringLiteral(" (") + UIStrings::textOr(257, QStringLiteral("Original Currency"))
                       + QLatin1Char(')');
        // The caption is built and returned even when the document has no window; the window is
        // only told of it when there is one.
        if (DocWindow* w = OBForm())
            p.step([&] { w->setCaption(caption); });
        return caption;
    });
}

void QELDocObject::SetCurrencyData(int32_t currencyId, double rate)
{
    Doc_CurID = currencyId;
    Doc_CurRate = rate;
    // Must follow both assignments, because SetCaption reads the currency id and the rate from the
    // fields.
    SetCaption();
}

void QELDocObject::setCurrencyMode(const QString& mode)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.CurrencyMode"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        m_currencyMode = mode;
        // The bit is set for a named view in a document that is not a report, and cleared for an
        // empty mode. A report keeps its mode and shows it in the caption, but does not get the
        // lock bit.
        setLockState(doc::lock::OtherCurrency, !mode.isEmpty() && !isReport());
        p.step([&] { SetCaption(); });
    });
}

// Lets the user choose an order through the orderDialog hook. noOrderChanged() is returned when
// there is no dialog or no choice was made, so callers must compare with it before using the
// result as an order.
QString QELDocObject::DataOrder()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.DataOrder"));
    return p.run(noOrderChanged(), [&]() -> QString {
        const auto& dialog = documentHooks().orderDialog;
        if (!dialog)
            return noOrderChanged();
        const FormInfoPtr f = FInfo();
        OrderDialogRequest request;
        request.order = f ? f->RTOrder : QString();
        // The data object may live on another server than the document, so its server id is
        // preferred; the document's own serves only when there is no data object.
        request.serverID = m_dataOB ? m_dataOB->serverID() : serverID();
        request.objectType = m_dataOB ? m_dataOB->OType() : QString();
        request.dataOB = m_dataOB;
        const std::optional<QString> chosen = dialog(request);
        if (!chosen)
            return noOrderChanged();
        // A choice is kept even when its text is empty. It goes into the document and into the
        // descriptor's RTOrder, which is what the dialog is given as the current order next time.
        m_sortOrderText = *chosen;
        if (f)
            f->RTOrder = *chosen;
        return *chosen;
    });
}

int32_t QELDocObject::ChangeTax(int32_t taxId, double documentDate)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ChangeTax"));
    p.setErrorAction(action::GoOn);
    return p.run(taxId, [&] {
        const auto connection = sessionConnection(GData());
        if (!connection)
            return taxId;
        // The date and both tax ids start at 0, and 0 means "not set" in the tests below. A value
        // that was not read thus leaves the tax as it was.
        double changeDate = 0;
        p.step([&] {
            changeDate =
                connection->ReadOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeDate"), Variant())
                    .toDate();
        });
        const double today = std::floor(dateFromDateTime(QDateTime::currentDateTime()));
        // All dates are cut to whole days. The swap needs the change day to be reached and the
        // document to be older than it. With a change on 1 January, a December document copied on
        // 3 January qualifies; one dated 1 January does not, and in December nothing changes yet.
        if (changeDate == 0 || today < std::floor(changeDate) || std::floor(changeDate) <= std::floor(documentDate))
            return taxId;
        int32_t oldTax = 0, newTax = 0;
        p.step([&] {
            oldTax = connection->ReadOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeOld"), Variant(0))
                         .toLongOr(0);
        });
        p.step([&] {
            newTax = connection->ReadOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeNew"), Variant(0))
                         .toLongOr(0);
        });
        // Only the one replaced tax is exchanged. With old 3 and new 8, tax 3 becomes 8 and tax 5
        // stays 5. If either option is 0 the given tax is returned, so a half-filled setting
        // cannot clear a tax.
        return oldTax != 0 && newTax != 0 && taxId == oldTax ? newTax : taxId;
    });
}

namespace {

// The name of the per-form tool-tip setting: form id "_" shortcut id.
QString toolTipsName(const FormInfoPtr& f)
{
    // Form 12 opened by shortcut 5 gives "12_5", so the same form can have another setting under
    // another shortcut. Documents without a descriptor share the name "0_0".
    return QString::number(f ? f->FormID() : 0) + QLatin1Char('_') + QString::number(f ? f->SCID() : 0);
}

}  // namespace

namespace {

// The text of a column of the row of the table with the ID; "" when there is none.
QString columnById(QELDataGlobals& session, const char* table, int32_t id, const char* column)
{
    if (id == 0)
        return QString();
    // The id goes into the condition as a number, never as text, so it needs no quoting.
    const ds::CachePtr row =
        session.GetIQELObject(QLatin1String(table), QString(), QStringLiteral("ID=") + QString::number(id));
    if (!row || row->RecordCount() == 0)
        return QString();
    row->MoveFirst();
    return row->Field(QLatin1String(column)).toText();
}

void appendReportId(QString& ids, int32_t id)
{
    // The comma is written only between ids: 7 added to an empty list gives "7", and 12 added
    // after it gives "7,12".
    ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(id);
}

}  // namespace

// Sets the default report, the report ids and, unless partial, the default-data name. The data
// object's type is needed for the last step, so without loaded data the report option counts as 0.
void QELDocObject::InitDefaults(bool partial)
{
    const FormInfoPtr info = FInfo();
    if (info) {
        const FormInfo::Stored& stored = info->stored();
        // The first id that is not 0 wins: the run-time choice, then the user's report, then the
        // shortcut's. Only the shortcut's report also replaces the id list. With a shortcut report
        // of 7 and a report option of 12, the list ends as "7,12" and the default stays 7.
        if (info->RTReportID != 0) {
            DefaultReportID = info->RTReportID;
        } else if (stored.UReportID != 0) {
            DefaultReportID = stored.UReportID;
        } else if (stored.SReportID != 0) {
            DefaultReportID = stored.SReportID;
            DefaultReportIDs = QString::number(stored.SReportID);
        }
    }
    const DataGlobalsPtr session = GData();
    if (!session)
        return;
    // A shortcut id set on the document itself goes before the one of its descriptor.
    const int32_t shortcut = ShortCutID != 0 ? ShortCutID : (info ? info->SCID() : 0);
    try {
        // With a descriptor, a partial call has nothing to fetch here, as the report was settled
        // above and the template name is not wanted. Without a descriptor the block also runs for
        // a partial call, since the user's report still has to be read.
        if (shortcut != 0 && (!info || !partial)) {
            // The user's defaults of the shortcut: the descriptor read them
            // with the shortcut; without one they are read here.
            int32_t templateId = 0;
            if (info) {
                templateId = info->stored().UTemplateID;
            } else {
                const ds::CachePtr defaults = session->GetIQELObject(
                    QStringLiteral("QELUDefault"), QString(),
                    QStringLiteral("IDQELShortcut=") + QString::number(shortcut) + QStringLiteral(" And IDQELUser=") +
                        QString::number(session->UserID()));
                if (defaults && defaults->RecordCount() > 0) {
                    defaults->MoveFirst();
                    templateId = defaults->Field(QStringLiteral("IDIndata")).toLongOr(0);
                    const int32_t reportId = defaults->Field(QStringLiteral("IDGRReport")).toLongOr(0);
                    const QString report = columnById(*session, "GRReport", reportId, "Name");
                    // The id is taken over only when its report row has a name. Name and id are
                    // set together, so they keep pointing at the same report.
                    if (!report.isEmpty()) {
                        DefaultReport = report;
                        DefaultReportID = reportId;
                        appendReportId(DefaultReportIDs, reportId);
                    }
                }
            }
            // A template id of 0 gives an empty name, and DefaultData then keeps the value it had.
            if (!partial) {
                const QString name = columnById(*session, "GRFilter", templateId, "Name");
                if (!name.isEmpty())
                    DefaultData = name;
            }
        }
    } catch (...) {
        qel::reportIgnoredError();
    }
    // The user's report option of the type; a failure counts as none (0).
    int32_t optionReport = 0;
    try {
        const SDObjectPtr data = DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        const QString type = cache ? cache->TypeName() : QString();
        // Bookings keep their option under category GDocument, name BookingReport. For another
        // type the category is the type name itself and the option name is GRReport.
        const bool booking = type.compare(QLatin1String("BBooking"), Qt::CaseInsensitive) == 0;
        if (const auto connection = sessionConnection(session); connection && !type.isEmpty())
            optionReport = connection
                               ->ReadOption(session->UserID(), booking ? QStringLiteral("GDocument") : type,
                                            booking ? QStringLiteral("BookingReport") : QStringLiteral("GRReport"),
                                            Variant(0))
                               .toLongOr(0);
    } catch (...) {
        qel::reportIgnoredError();
    }
    appendReportId(DefaultReportIDs, optionReport);
    // Tests what the steps above left in the fields, so it must stay last. The option becomes the
    // default only when there is neither a report name nor an id.
    if (DefaultReport.isEmpty() && DefaultReportID == 0)
        DefaultReportID = optionReport;
}

// The state has three values: 1 is on, -1 is off and 0 is not known yet. The option is read on
// demand and kept; a user without the option stays at 0, so tool tips count as off and the next
// call reads again.
bool QELDocObject::bShowToolTips()
{
    try {
        if (m_toolTipsState == 0) {
            const DataGlobalsPtr session = GData();
            if (const auto connection = sessionConnection(session))
                m_toolTipsState = connection
                                      ->ReadOption(session->UserID(), QStringLiteral("ShowToolTips"),
                                                   toolTipsName(FInfo()), Variant(0))
                                      .toLongOr(0);
        }
        return m_toolTipsState == 1;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

void QELDocObject::setShowToolTips(bool on)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.bShowToolTips"));
    p.run([&] {
        // Off is stored as -1 and not 0, so a clear "off" can be told from a setting never made
        // and is not read again.
        const int state = on ? 1 : -1;
        // A state not yet read is 0 and equals neither value, so the first setting is written even
        // if the store already holds the same one.
        if (state == m_toolTipsState)
            return;
        m_toolTipsState = state;
        const DataGlobalsPtr session = GData();
        if (const auto connection = sessionConnection(session))
            connection->WriteOption(session->UserID(), QStringLiteral("ShowToolTips"), toolTipsName(FInfo()),
                                    Variant(state));
    });
}

// --- the per-user option store ---------------------------------------------------------------------------

namespace {

// The user's QELUserOption rows, positioned on the row of category and name
// (by category alone when the name is empty); nullptr without a session.
SDObjectPtr userOptionRow(QELDocObject& d, const QString& category, const QString& name, bool* found)
{
    *found = false;
    const DataGlobalsPtr session = d.GData();
    // The option rows are taken from the data object's server when there is one, else from the
    // document's.
    const int16_t server = d.DataOB() ? d.DataOB()->serverID() : d.serverID();
    if (!session)
        return nullptr;
    SDObjectPtr options = QELDataMap::instance().Create(QStringLiteral("QELUserOption"), server);
    if (!options)
        return nullptr;
    // Loads all option rows of the user; the one wanted is then searched for among them, so the
    // category and name are not part of this condition.
    options->Load(QString(), QStringLiteral("IDQELUser = ") + QString::number(session->UserID()), true);
    QString criteria = QStringLiteral("Category = ") + text::SQLQuote(category);
    if (!name.isEmpty())
        criteria += QStringLiteral(" And  Name = ") + text::SQLQuote(name);
    // A missing row is reported through found alone. The object is still returned, because
    // WriteUserOption adds the new row to it.
    const ds::CachePtr rows = options->Data();
    *found = rows && rows->RecordCount() > 0 && rows->Find(criteria, 0);
    return options;
}

}  // namespace

QString QELDocObject::ReadUserOption(const QString& category, const QString& name)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ReadUserOption"));
    return p.run(QString(), [&]() -> QString {
        if (category.isEmpty())
            return QString();
        bool found = false;
        SDObjectPtr options = userOptionRow(*this, category, name, &found);
        // found becomes true only after the object was created and its row located, so options is
        // not null here and stands on the right row.
        return found ? options->Field(QStringLiteral("OptValue")).toText() : QString();
    });
}

void QELDocObject::WriteUserOption(const QString& category, const QString& name, const Variant& value)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.WriteUserOption"));
    p.run([&] {
        if (category.isEmpty())
            return;
        bool found = false;
        SDObjectPtr options = userOptionRow(*this, category, name, &found);
        if (!options)
            return;
        // The look-up above gives no object without a session, so past that test the session can
        // be used for the user id.
        const DataGlobalsPtr session = GData();
        // When a row was found the object already stands on it, and the fields below overwrite it.
        // Adding a row in that case would leave two rows for one option.
        if (!found)
            options->AddNew();
        options->setField(QStringLiteral("Category"), Variant(category));
        options->setField(QStringLiteral("Name"), Variant(name));
        options->setField(QStringLiteral("OptValue"), Variant(value.toText()));
        options->setField(QStringLiteral("IDQELUser"), Variant(int(session->UserID())));
        // The new or changed values are complete only now, so the update must come after all four
        // fields are set.
        options->Update();
    });
}

// --- filters of look-up lists ----------------------------------------------------------------------------

QString QELDocObject::LoadInputFilter(const ObjectPtr& cell)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.LoadInputFilter"));
    return p.run(QString(), [&]() -> QString {
        if (!cell)
            return QString();
        const int32_t id = cellMember(cell, "InputFilterID").toLongOr(0);
        // Without a filter id, a text left from an earlier id is cleared, so it cannot go on
        // limiting the list.
        if (id == 0) {
            setCellMember(cell, "InputFilter", Variant(QString()));
            return QString();
        }
        const QString known = cellMember(cell, "InputFilter").toText();
        // The text kept in the cell is used without comparing it with the id. Code that gives a
        // cell another InputFilterID must also empty InputFilter, or the former filter stays in
        // force.
        if (!known.isEmpty())
            return known;
        QString terms;
        // A document without a session of its own borrows the first open one, so the filter can
        // still be read.
        const DataGlobalsPtr session = GData() ? GData() : Sessions::first();
        if (session && session->Server()) {
            const ds::CachePtr row = ds::cacheOf(Variant(session->Server()->OpenRecords(
                QStringLiteral("GRFilter"), QString(), QStringLiteral("ID=") + QString::number(id),
                QStringLiteral("Terms"), 1)));
            if (row && row->RecordCount() > 0) {
                row->MoveFirst();
                terms = row->Field(QStringLiteral("Terms")).toText().trimmed();
            }
        }
        setCellMember(cell, "InputFilter", Variant(terms));
        if (terms.isEmpty())
            setCellMember(cell, "InputFilterID", Variant(0));   // not read again
        return terms;
    });
}

// Joins the cell's input filter with its link filter. The link filter is the first text found in
// ListFilter, DefaultLinkFilter and ValueFilter, but only ListFilter is combined with an input
// filter; the other two give way to it.
QString QELDocObject::GetCombinedLinkFilter(const ObjectPtr& cell)
{
    const QString input = LoadInputFilter(cell);
    const QString own = cellMember(cell, "ListFilter").toText();
    QString link = own;
    if (link.isEmpty())
        link = cellMember(cell, "DefaultLinkFilter").toText();
    if (link.isEmpty())
        link = cellMember(cell, "ValueFilter").toText();
    if (input.isEmpty())
        return link;
    // With input "A=1" and ListFilter "B=2" the result is "(A=1) and (B=2)". The brackets keep an
    // "or" inside either part from reaching into the other. With input "A=1" and only a
    // DefaultLinkFilter "C=3" the result is "A=1".
    if (!own.isEmpty())
        return QLatin1Char('(') + input + QStringLiteral(") and (") + own + QLatin1Char(')');
    return input;
}

// Gives the condition that hides archived rows in a look-up list, or an empty text when they may
// be shown. The parent type, when not given, is that of the script owner's data object.
QString QELDocObject::GetArchiveFilter(const QString& linkObject, const QString& parentType)
{
    try {
        QString type = parentType;
        if (type.isEmpty())
            if (DocObjectPtr owner = ScriptOB())
                if (SDObjectPtr od = owner->DataOB())
                    type = od->OType();
        // When the descriptor lets this pair of types show archived registers, no condition is
        // wanted and the structure need not be looked at.
        if (FormInfoPtr f = FInfo())
            if (f->CheckShowArchiveRegisters(type, linkObject))
                return QString();
        // Whether the linked table has the column is asked of the structure,
        // so the layout's text never becomes part of a statement.
        const DataGlobalsPtr session = Sessions::first();
        const ds::ServerPtr server = session ? session->Server() : nullptr;
        const std::shared_ptr<ds::Session> s = server ? server->session() : nullptr;
        if (!s)
            return QString();
        // An unknown type leaves both pointers null and ends in an empty filter. Adding the
        // condition to a table without the record_state column would make the list's query fail.
        const ds::ObjectType* t = s->findObjectType(linkObject.trimmed());
        const ds::LiveTable* table = t ? s->liveTable(t->table) : nullptr;
        // A row never archived has no state: "<>" alone would hide it too.
        return table && table->find(QStringLiteral("record_state"))
                   ? QStringLiteral("(record_state<>'A' OR record_state IS NULL)")
                   : QString();
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

bool QELDocObject::ViewCreditDefaults()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ViewCreditDefaults"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // A sheet with a script owner uses the owner's record, since the company is looked for
        // there; otherwise the document uses its own.
        const DocObjectPtr owner = ScriptOB() ? ScriptOB() : std::static_pointer_cast<QELDocObject>(shared_from_this());
        const SDObjectPtr record = owner->DataOB();
        QString regNo;
        if (record)
            p.step([&] {
                if (sameName(cacheType(record), "GRCompany")) {
                    regNo = record->Field(QStringLiteral("RegNo")).toText();
                } else {
                    // On a record that is not a company, the number is looked for through
                    // GRCompany first and through Partner when that gives nothing or the error
                    // text.
                    regNo = record->Field(QStringLiteral("GRCompany.RegNo")).toText();
                    if (regNo.isEmpty() || regNo == QLatin1String(SDObject::FieldError))
                        regNo = record->Field(QStringLiteral("Partner.RegNo")).toText();
                }
                // The error text is an ordinary string and would otherwise be sent as a
                // registration number. Cleared, it leads to the question to the user below.
                if (regNo == QLatin1String(SDObject::FieldError))
                    regNo.clear();
            });
        regNo = regNo.trimmed();
        if (regNo.isEmpty()) {
            const auto& input = documentHooks().inputBox;
            ds::ParamsPtr params = ds::IQELParamsImpl::create();
            params->setItem(QStringLiteral("RegNo"), Variant(QString()));
            params->setItem(QStringLiteral("RegNo"), QStringLiteral("NumericFormat"), Variant(true));
            // Without an input hook, or when the input is not confirmed, the look-up ends here and
            // no page is opened.
            if (!input || !input(params, 0, UIStrings::textOr(491, QStringLiteral("Please enter regno:"))))
                return;
            regNo = params->text(QStringLiteral("RegNo")).trimmed();
        }
        const QString host = documentHooks().companyLookupHost;
        if (regNo.isEmpty() || host.isEmpty() || !documentHooks().openUrl)
            return;
        QUrl url(host);
        // Only web addresses are opened. A host configured without its scheme parses with an empty
        // one and is refused, so the setting must include it.
        if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
            return;
        // Replaces a path given with the configured host; only its scheme, host and port are kept
        // for the look-up.
        url.setPath(QStringLiteral("/jakjs.php"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("eregnr"), regNo);
        url.setQuery(query);
        documentHooks().openUrl(url.toString(QUrl::FullyEncoded));
    });
    // The result does not tell whether a page was opened: it is true also when the user gave no
    // number or no host is set.
    return true;
}

}  // namespace qel
