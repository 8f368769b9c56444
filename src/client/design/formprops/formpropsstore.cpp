/*
 * Reads and writes what the dialog's pages need: saved filters and orders, reports, the user's
 * defaults and the features text. connection() throws when there is no server to talk to, so
 * failures reach the caller as Error, except where a method turns them into a plain answer. Mode,
 * context and shortcut id decide which row a features text belongs to: a shortcut, a defaults row
 * or an option row. Default choices are written to the server first and to the shared descriptor
 * afterwards, so that the dialog sees what was stored.
 */
#include "client/design/formprops/formpropsstore.h"

#include "client/data/sdobject.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/textutil.h"

namespace qel::design {

namespace {

// Serves twice in mayWriteForAll(): as the right asked for and as the bit tested in the answer.
constexpr int32_t kScreenDesign = 1;

// GRFilter holds filters and orders alike, told apart by FilterType. A QELUDefault row belongs to
// a form or a shortcut, and one without a user holds the form's features for everyone.
const QString kFilters = QStringLiteral("GRFilter");
const QString kDefaults = QStringLiteral("QELUDefault");
const QString kShortcuts = QStringLiteral("QELShortcut");
const QString kOptions = QStringLiteral("QELMOption");

QString num(int32_t v)
{
    return QString::number(v);
}

// Collects the ids before anything is changed, so callers loop over a plain list and not over rows
// they are updating or deleting. No match gives an empty vector.
std::vector<int32_t> ids(ds::QELConnect& c, const QString& type, const QString& filter)
{
    ds::ReadRequest r;
    r.source = type;
    r.fields = {QStringLiteral("ID")};
    r.filter = filter;
    std::vector<int32_t> out;
    for (const auto& row : c.readRows(r).rows)
        out.push_back(row.front().toLongOr(0));
    return out;
}

// One transaction of the connection: undone unless committed.
class TxScope {
public:
    // If BeginTrans() throws, the object never exists and its destructor does not run, so nothing
    // is rolled back that never began.
    explicit TxScope(ds::QELConnect& c) : m_c(c) { m_c.BeginTrans(); }
    // May run while an Error is already on its way up. A second exception leaving the destructor
    // would end the program, so a failed rollback is only reported.
    ~TxScope()
    {
        if (!m_done) {
            try {
                m_c.RollbackTrans();
            } catch (const Error&) {
                qel::reportIgnoredError();
                // The connection is gone; nothing is left to undo.
            }
        }
    }
    // A copy would roll back the same transaction a second time.
    TxScope(const TxScope&) = delete;
    TxScope& operator=(const TxScope&) = delete;
    void commit()
    {
        // m_done is set only after CommitTrans() has returned, so a commit that throws is still
        // rolled back.
        m_c.CommitTrans();
        m_done = true;
    }

private:
    ds::QELConnect& m_c;
    bool m_done = false;
};

}  // namespace

FormPropsStore::FormPropsStore(DataGlobalsPtr session, FormInfoPtr info, int mode, QString context)
    : m_session(std::move(session)), m_info(std::move(info)), m_mode(mode == 5 ? 1 : mode), m_context(std::move(context))
{
}

// Does not return null: a missing session, server or connection ends in the same Error, so callers
// use the result without a test.
std::shared_ptr<ds::QELConnect> FormPropsStore::connection() const
{
    const ds::ServerPtr server = m_session ? m_session->Server() : nullptr;
    const auto c = server ? server->Connection() : nullptr;
    if (!c)
        throw Error(int32_t(0x80004005), QStringLiteral("FormPropsStore"), QStringLiteral("not connected"));
    return c;
}

// Uses the session without a null test. The methods here ask for connection() first, which throws
// when there is no session.
int32_t FormPropsStore::userId() const
{
    return m_session->UserID();
}

// Turns a refusal into its text, with an empty text meaning that the terms are accepted. A missing
// connection comes back as a text too, not as an exception.
QString FormPropsStore::checkTerms(const QString& terms, Kind kind) const
{
    try {
        connection()->checkTerms(m_info->QelID(), terms,
                                 kind == Kind::Filter ? ds::QELConnect::Terms::Filter : ds::QELConnect::Terms::Order);
        return QString();
    } catch (const Error& e) {
        return e.description();
    }
}

std::vector<FormPropsStore::Saved> FormPropsStore::saved(Kind kind) const
{
    ds::ReadRequest r;
    r.source = kFilters;
    r.fields = {QStringLiteral("Name"), QStringLiteral("ID")};
    r.filter = QStringLiteral("QELType=") + qel::text::SQLQuote(m_info->QelID()) + QStringLiteral(" AND FilterType=")
               + num(filterType(kind));
    r.order = QStringLiteral("Name");
    std::vector<Saved> out;
    for (const auto& row : connection()->readRows(r).rows)
        out.push_back({row[0].toText(), row[1].toLongOr(0)});
    return out;
}

std::vector<FormPropsStore::Saved> FormPropsStore::reports() const
{
    ds::ReadRequest r;
    r.source = QStringLiteral("GRReport");
    r.fields = {QStringLiteral("Name"), QStringLiteral("ID")};
    r.filter = QStringLiteral("QELType=") + qel::text::SQLQuote(m_info->QelID());
    r.order = QStringLiteral("Name");
    std::vector<Saved> out;
    for (const auto& row : connection()->readRows(r).rows)
        out.push_back({row[0].toText(), row[1].toLongOr(0)});
    return out;
}

QString FormPropsStore::terms(int32_t id, Kind kind) const
{
    // Id 0 stands for the terms the window is running now, so no row is read for it. An id whose
    // row is gone gives an empty text.
    if (id == 0)
        return kind == Kind::Filter ? m_info->RTFilter : m_info->RTOrder;
    ds::ReadRequest r;
    r.source = kFilters;
    r.fields = {QStringLiteral("Terms")};
    r.filter = QStringLiteral("ID=") + num(id);
    const ds::RowSet rows = connection()->readRows(r);
    return rows.rows.empty() ? QString() : rows.rows.front().front().toText();
}

// Type, kind and name must all match, so a filter and an order of the same name are not taken for
// each other. The answer 0 means none and makes save() insert a new row.
int32_t FormPropsStore::findSaved(const QString& name, Kind kind) const
{
    const std::vector<int32_t> found =
        ids(*connection(), kFilters,
            QStringLiteral("QELType=") + qel::text::SQLQuote(m_info->QelID()) + QStringLiteral(" AND FilterType=")
                + num(filterType(kind)) + QStringLiteral(" AND Name=") + qel::text::SQLQuote(name));
    return found.empty() ? 0 : found.front();
}

int32_t FormPropsStore::savedRights() const
{
    return connection()->AccessRights(kFilters, ChangeRight | AddRight);
}

int32_t FormPropsStore::save(const QString& name, const QString& terms, Kind kind, int32_t existing) const
{
    const auto c = connection();
    // Overwriting changes the terms alone. The row keeps its id, so a defaults row that points to
    // it stays valid.
    if (existing != 0) {
        c->updateRow(kFilters, existing, {QStringLiteral("Terms")}, {Variant(terms)});
        return existing;
    }
    return c->insertRow(kFilters,
                        {QStringLiteral("QELType"), QStringLiteral("FilterType"), QStringLiteral("Name"),
                         QStringLiteral("Terms")},
                        {Variant(m_info->QelID()), Variant(int32_t(filterType(kind))), Variant(name), Variant(terms)});
}

// Finds or creates the user's defaults row and remembers its id in the descriptor, so later calls
// need no lookup. QELUDefID is set only after insertRow() has returned; a failed insert leaves it
// 0 and the next call tries again.
int32_t FormPropsStore::userDefaultsRow(bool keyedByForm) const
{
    FormInfo::Stored& s = m_info->stored();
    if (s.QELUDefID != 0)
        return s.QELUDefID;
    const auto c = connection();
    // A row the descriptor does not know yet (made by another window) is
    // used rather than a second one.
    const QString key = keyedByForm ? QStringLiteral("IDQELForms=") + num(s.FormID)
                                    : QStringLiteral("IDQELShortcut=") + num(s.SCID);
    const std::vector<int32_t> found = ids(*c, kDefaults, key + QStringLiteral(" AND IDQELUser=") + num(userId()));
    if (!found.empty()) {
        s.QELUDefID = found.front();
        return s.QELUDefID;
    }
    s.QELUDefID = c->insertRow(kDefaults,
                               {keyedByForm ? QStringLiteral("IDQELForms") : QStringLiteral("IDQELShortcut"),
                                QStringLiteral("IDQELUser")},
                               {Variant(keyedByForm ? s.FormID : s.SCID), Variant(userId())});
    return s.QELUDefID;
}

void FormPropsStore::setDefault(int32_t id, Kind kind) const
{
    FormInfo::Stored& s = m_info->stored();
    const QString column = kind == Kind::Filter ? QStringLiteral("IDGRFilter") : QStringLiteral("IDSequence");
    // "None" for a user without a defaults row changes nothing.
    if (id == 0 && s.QELUDefID == 0)
        return;
    // A window opened without a shortcut (SCID 0) keeps its defaults by form, any other by
    // shortcut.
    const int32_t row = userDefaultsRow(s.SCID == 0);
    connection()->updateRow(kDefaults, row, {column}, {Variant(id)});
    // Id 0 must not go to terms(), which would answer with the running terms. No default has to be
    // remembered as an empty text.
    const QString t = id == 0 ? QString() : terms(id, kind);
    // The descriptor changes last, so an update that throws leaves it as it was.
    if (kind == Kind::Filter) {
        s.UFilterID = id;
        s.UFilter = t;
    } else {
        s.UOrderID = id;
        s.UOrder = t;
    }
}

// As in setDefault(), choosing no report without a defaults row returns early, so no empty row is
// created. The descriptor is changed only after the server has taken the update.
void FormPropsStore::setDefaultReport(int32_t id, const QString& description) const
{
    FormInfo::Stored& s = m_info->stored();
    if (id == 0 && s.QELUDefID == 0)
        return;
    const int32_t row = userDefaultsRow(s.SCID == 0);
    connection()->updateRow(kDefaults, row, {QStringLiteral("IDGRReport"), QStringLiteral("Comments")},
                            {Variant(id), Variant(id == 0 ? QString() : description)});
    s.UReportID = id;
    s.URepDesc = id == 0 ? QString() : description;
}

// A question that fails counts as no, so the features page hides its buttons for all users instead
// of reporting an error.
bool FormPropsStore::mayWriteForAll() const
{
    try {
        return (connection()->ToolRights(userId(), kScreenDesign) & kScreenDesign) != 0;
    } catch (const Error&) {
        return false;
    }
}

// Tells whether features are kept by form or by shortcut. Mode 1 with SCID 12 is kept by shortcut,
// mode 4 with SCID 12 by form, and SCID 0 by form in any mode. Mode 2 is handled before this is
// asked.
bool FormPropsStore::formLevel() const
{
    return m_mode == 3 || m_mode == 4 || m_info->SCID() == 0;
}

// Form 7 gives "Visibility.7". Reading, writing and deleting option rows must all use this same
// key.
QString FormPropsStore::contextCategory() const
{
    return QStringLiteral("Visibility.") + num(m_info->FormID());
}

// The mode picks the row: mode 0 edits the shortcut itself, mode 2 the user's option row for the
// context, and the others the user's defaults row, which is created if needed.
void FormPropsStore::setUserFeatures(const QString& text) const
{
    const auto c = connection();
    if (m_mode == 0) {
        c->updateRow(kShortcuts, m_info->SCID(), {QStringLiteral("Comments")}, {Variant(text)});
        return;
    }
    if (m_mode == 2) {
        if (m_context.isEmpty() || m_info->FormID() == 0)
            return;
        const QString where = QStringLiteral("Category=") + qel::text::SQLQuote(contextCategory()) + QStringLiteral(" AND Name=")
                              + qel::text::SQLQuote(m_context) + QStringLiteral(" AND IDQELUser=") + num(userId());
        const std::vector<int32_t> found = ids(*c, kOptions, where);
        // Updates the row if there is one and inserts it otherwise, so repeated calls do not pile
        // up rows for one user, form and context.
        if (found.empty())
            c->insertRow(kOptions,
                         {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("IDQELUser"),
                          QStringLiteral("OptValue")},
                         {Variant(contextCategory()), Variant(m_context), Variant(userId()), Variant(text)});
        else
            c->updateRow(kOptions, found.front(), {QStringLiteral("OptValue")}, {Variant(text)});
        return;
    }
    const int32_t row = userDefaultsRow(formLevel());
    c->updateRow(kDefaults, row, {QStringLiteral("Comments")}, {Variant(text)});
}

// Empties the users' own texts after a shared one was stored. The rows are kept because they also
// hold the default filter, order and report. The user condition leaves out the form's shared row,
// which has just been written.
void FormPropsStore::clearUsersComments(const QString& column, int32_t id) const
{
    const auto c = connection();
    for (const int32_t row : ids(*c, kDefaults, column + QLatin1Char('=') + num(id) + QStringLiteral(" AND IDQELUser IS NOT NULL AND IDQELUser <> 0")))
        c->updateRow(kDefaults, row, {QStringLiteral("Comments")}, {Variant(QString())});
}

// The shared text and the clearing of the users' own belong together, so they share one
// transaction: if a later update fails, the new shared text is undone as well.
void FormPropsStore::setAllUsersFeatures(const QString& text) const
{
    const auto c = connection();
    TxScope tx(*c);
    if (m_mode == 2) {
        // Leaves without a commit, so TxScope ends a transaction in which nothing was written.
        if (m_context.isEmpty() || m_info->FormID() == 0)
            return;
        const QString place = QStringLiteral("Category=") + qel::text::SQLQuote(contextCategory()) + QStringLiteral(" AND Name=")
                              + qel::text::SQLQuote(m_context);
        const std::vector<int32_t> shared = ids(*c, kOptions, place + QStringLiteral(" AND IDQELUser IS NULL"));
        if (shared.empty())
            c->insertRow(kOptions, {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")},
                         {Variant(contextCategory()), Variant(m_context), Variant(text)});
        else
            c->updateRow(kOptions, shared.front(), {QStringLiteral("OptValue")}, {Variant(text)});
        // The users' option rows can go entirely, as they carry just this one value; the defaults
        // rows further down are only emptied.
        for (const int32_t row : ids(*c, kOptions, place + QStringLiteral(" AND IDQELUser IS NOT NULL")))
            c->deleteRow(kOptions, row);
        tx.commit();
        return;
    }
    if (formLevel()) {
        // The form's features for all users are a defaults row without a
        // user; the users' own rows of the form are emptied.
        const int32_t form = m_info->FormID();
        const std::vector<int32_t> shared =
            ids(*c, kDefaults, QStringLiteral("IDQELForms=") + num(form) + QStringLiteral(" AND IDQELUser IS NULL"));
        if (shared.empty())
            c->insertRow(kDefaults, {QStringLiteral("IDQELForms"), QStringLiteral("Comments")},
                         {Variant(form), Variant(text)});
        else
            c->updateRow(kDefaults, shared.front(), {QStringLiteral("Comments")}, {Variant(text)});
        clearUsersComments(QStringLiteral("IDQELForms"), form);
    } else {
        c->updateRow(kShortcuts, m_info->SCID(), {QStringLiteral("Comments")}, {Variant(text)});
        clearUsersComments(QStringLiteral("IDQELShortcut"), m_info->SCID());
    }
    tx.commit();
    // Comes after the commit so that the session reads the final rows. Mode 2 has returned
    // earlier, as it does not touch QELUDefault.
    m_session->Requery(systable::UserDefaults);
}

void FormPropsStore::restoreUserFeatures() const
{
    if (m_mode == 2)
        return;
    // Storing an empty text is the reset. The descriptor still has the old features after that, so
    // they are read again at once.
    setUserFeatures(QString());
    reReadFeatures();
}

void FormPropsStore::restoreAllUsersFeatures() const
{
    const auto c = connection();
    TxScope tx(*c);
    if (m_mode == 2) {
        if (m_context.isEmpty() || m_info->FormID() == 0)
            return;
        // There is no condition on the user, so the shared row and the rows of all users are
        // deleted together.
        for (const int32_t row : ids(*c, kOptions, QStringLiteral("Category=") + qel::text::SQLQuote(contextCategory())
                                                       + QStringLiteral(" AND Name=") + qel::text::SQLQuote(m_context)))
            c->deleteRow(kOptions, row);
        tx.commit();
        return;
    }
    if (formLevel()) {
        const int32_t form = m_info->FormID();
        // Unlike clearUsersComments(), this includes the row without a user, so the form's shared
        // text is emptied too.
        for (const int32_t row : ids(*c, kDefaults, QStringLiteral("IDQELForms=") + num(form)))
            c->updateRow(kDefaults, row, {QStringLiteral("Comments")}, {Variant(QString())});
    } else {
        c->updateRow(kShortcuts, m_info->SCID(), {QStringLiteral("Comments")}, {Variant(QString())});
        for (const int32_t row : ids(*c, kDefaults, QStringLiteral("IDQELShortcut=") + num(m_info->SCID())))
            c->updateRow(kDefaults, row, {QStringLiteral("Comments")}, {Variant(QString())});
    }
    tx.commit();
    m_session->Requery(systable::UserDefaults);
    reReadFeatures();
}

// Reads the form's, the shortcut's and the user's texts in one row and hands them to the
// descriptor. The user is filtered inside the joined subquery: as a WHERE condition it would drop
// the whole row for a user who has no defaults yet. Without a shortcut, an empty Comments column
// keeps the columns the same for ReCreate(). For user 5 and form 7 the first query gets
// IDQELUser=5 and f.ID=7.
void FormPropsStore::reReadFeatures() const
{
    const QString u = num(userId());
    QString sql;
    if (m_info->SCID() == 0)
        sql = QStringLiteral("SELECT f.Comments AS fcomments, '' AS Comments, u.ID AS UID, u.Comments AS ucomments "
                             "FROM QELForms f LEFT JOIN (SELECT * FROM QELUDefault WHERE IDQELUser=%1) u "
                             "ON f.ID = u.IDQELForms WHERE f.ID=%2")
                  .arg(u, num(m_info->FormID()));
    else
        sql = QStringLiteral("SELECT f.Comments AS fcomments, s.Comments, u.ID AS UID, u.Comments AS ucomments "
                             "FROM (QELForms f INNER JOIN QELShortcut s ON f.ID=s.IDQELForms) "
                             "LEFT JOIN (SELECT * FROM QELUDefault WHERE IDQELUser=%1) u ON s.ID = u.IDQELShortcut "
                             "WHERE s.ID=%2")
                  .arg(u, num(m_info->SCID()));
    const SDObjectPtr data = m_session->QueryData(sql);
    // Without data the descriptor keeps the features it has.
    if (data && data->Data())
        m_info->ReCreate(data->Data());
}

// Follows a dotted path from the form's type to the type its last part belongs to and lists that
// type's filters. For "A.B.C" it goes through the links A and B, and C is dropped as the field
// itself. A path without a dot leads to no other type and gives an empty list.
std::vector<FormPropsStore::Saved> FormPropsStore::filtersForPath(const QString& path) const
{
    QString type = m_info->QelID();
    QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return {};
    parts.removeLast();
    for (const QString& part : parts) {
        // Only the field definitions are used from this object, so it is asked for with ID=0 and
        // not for real rows.
        const ds::CachePtr cache = m_session->GetIQELObject(type, QString(), QStringLiteral("ID=0"));
        if (!cache)
            return {};
        QString next;
        for (const ds::FieldDef& f : cache->fieldDefs())
            if (f.name.compare(part, Qt::CaseInsensitive) == 0)
                next = f.linkedType;
        // An unknown field and a field without a linked type both end here, since the path cannot
        // be followed further.
        if (next.isEmpty())
            return {};
        type = next;
    }
    ds::ReadRequest r;
    r.source = kFilters;
    r.fields = {QStringLiteral("Name"), QStringLiteral("ID")};
    r.filter = QStringLiteral("QELType=") + qel::text::SQLQuote(type) + QStringLiteral(" AND FilterType=0");
    r.order = QStringLiteral("Name");
    std::vector<Saved> out;
    for (const auto& row : connection()->readRows(r).rows)
        out.push_back({row[0].toText(), row[1].toLongOr(0)});
    return out;
}

}  // namespace qel::design
