// The session's system tables and factories: the forms, shortcuts, user
// defaults, filters, reports and currencies kept open, data objects and
// record caches with the user's rights, shortcut descriptors and lists, the
// record-protection check and the document folder.
#include "client/data/dataglobals.h"
#include "client/data/objectlist.h"

#include "shared/collections.h"
#include "shared/msgbox.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

namespace qel {

// --- the plain list ----------------------------------------------------------------------------------

ObjectPtr ObjectList::Item(int32_t index) const
{
    // Positions count from 1: in a list of three, 1 to 3 are valid, while 0 and 4 raise the error.
    if (index < 1 || index > Count())
        raise(err::SubscriptOutOfRange, QStringLiteral("Collection.Item"));
    return m_items[std::size_t(index - 1)];
}

std::vector<Variant> ObjectList::enumerate()
{
    std::vector<Variant> out;
    out.reserve(m_items.size());
    for (const ObjectPtr& o : m_items)
        out.emplace_back(o);
    return out;
}

// The table is built once and shared by all lists. Its functions cast the object to ObjectList
// unchecked, so it must be handed out for objects of this class alone.
const MemberTable* ObjectList::memberTable() const
{
    static const MemberTable table(QStringLiteral("Collection"), {
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return Variant(int(static_cast<ObjectList&>(o).Count())); }},
        {QStringLiteral("Item"),
         [](Object& o, Args& a) -> Variant {
             // A call without an argument asks for position 0, which Item rejects as out of range.
             return Variant(static_cast<ObjectList&>(o).Item(a.empty() ? 0 : a[0].toLong()));
         }},
    });
    return &table;
}

// --- system tables ---------------------------------------------------------------------------------------

bool QELDataGlobals::openSystem(SDObjectPtr& slot, const QString& table, const QString& order, const QString& filter)
{
    // A filled slot is final: the table is loaded once and later calls return at once, whatever
    // order or filter they pass. A failed load leaves the slot empty, so the next call tries
    // again.
    if (slot)
        return true;
    if (!m_server)
        return false;
    try {
        SDObjectPtr o = SDObject::create();
        o->Init(table, m_server, m_serverID);
        o->Load(order, filter, false, QString(), false);
        // The slot is set after this check, which is why GetTable and GetCollection use Data() of
        // an opened table without testing it for null.
        if (!o->loaded() || !o->Data())
            return false;
        slot = o;
        return true;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

bool QELDataGlobals::OpenForms()
{
    return openSystem(m_forms, QStringLiteral("QELForms"), QString(), QString());
}

bool QELDataGlobals::OpenShortCuts()
{
    return openSystem(m_shortcuts, QStringLiteral("QELShortcut"), QStringLiteral("IDQELTREE, NAME, ID"), QString());
}

bool QELDataGlobals::OpenUserDefaults()
{
    // The table holds the rows of the current user alone. GetCollection depends on this: it looks
    // up a default by shortcut ID without naming the user.
    return openSystem(m_userDefaults, QStringLiteral("QELUDefault"), QStringLiteral("IDQELSHORTCUT"),
                      QStringLiteral("IDQELUSER=") + QString::number(UserID()));
}

bool QELDataGlobals::OpenFilters()
{
    // GetCollection needs this order. It finds the first row of a type and filter type and then
    // reads on until either changes, so rows of one group must be neighbours.
    return openSystem(m_filters, QStringLiteral("GRFilter"), QStringLiteral("QELTYPE, FILTERTYPE, NAME, ID"), QString());
}

bool QELDataGlobals::OpenReports()
{
    // Sorted by type first for the same reason: the report list in GetCollection is one unbroken
    // run of rows.
    return openSystem(m_reports, QStringLiteral("GRReport"), QStringLiteral("QELTYPE, ID"), QString());
}

bool QELDataGlobals::OpenCurrency()
{
    return openSystem(m_currency, QStringLiteral("GRCurrency"), QString(), QString());
}

SDObjectPtr* QELDataGlobals::systemSlot(int code)
{
    // This switch and the one in openSystemOf must accept the same codes and pair each with the
    // same table. Requery and GetTable open through one and then dereference the slot from the
    // other. Codes 5 and 6 share the filter table.
    switch (code) {
    case systable::UserDefaults: return &m_userDefaults;
    case systable::Shortcuts: return &m_shortcuts;
    case systable::Reports: return &m_reports;
    case systable::Filters:
    case 5:
    case 6: return &m_filters;
    case systable::Forms: return &m_forms;
    case systable::Currency: return &m_currency;
    default: return nullptr;
    }
}

bool QELDataGlobals::openSystemOf(int code)
{
    switch (code) {
    case systable::UserDefaults: return OpenUserDefaults();
    case systable::Shortcuts: return OpenShortCuts();
    case systable::Reports: return OpenReports();
    case systable::Filters:
    case 5:
    case 6: return OpenFilters();
    case systable::Forms: return OpenForms();
    case systable::Currency: return OpenCurrency();
    default: return false;
    }
}

void QELDataGlobals::Requery(int code)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.Requery"));
    p.run([&] {
        // With systable::All each of these five tables is reread, otherwise just the one whose
        // code matches. The currency table is not in the list, so asking for it here changes
        // nothing.
        for (int c : {systable::Forms, systable::Shortcuts, systable::UserDefaults, systable::Filters, systable::Reports}) {
            if (code != systable::All && code != c)
                continue;
            // A table that was not open yet is opened here first; one that cannot be opened is
            // skipped so that the others still get their turn.
            if (!openSystemOf(c))
                continue;
            if (ds::CachePtr d = (*systemSlot(c))->Data())
                d->Refresh(true);
        }
    });
}

// Returns the session's own open table, not a copy. With an ID it also moves that table's current
// row, which GetCollection and other callers of GetTable share, so read the row before another
// lookup moves it.
SDObjectPtr QELDataGlobals::GetTable(int code, int32_t id)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.GetTable"));
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        SDObjectPtr* slot = systemSlot(code);
        if (!slot || !openSystemOf(code))
            return nullptr;
        SDObjectPtr table = *slot;
        if (id == 0)
            return table;
        ds::CachePtr d = table->Data();
        const QString criteria = QStringLiteral("ID=") + QString::number(id);
        if (!d->Find(criteria, 0)) {
            // A row added since the table was read.
            d->Refresh(true);
            // The result is not checked: the table is returned even if the ID is still not found
            // after the refresh, so a non-null answer does not prove that the row exists.
            d->Find(criteria, 0);
        }
        return table;
    });
}

// --- factories -------------------------------------------------------------------------------------------------

SDObjectPtr QELDataGlobals::GetObject(const QString& objectType, const QString& filter, const QString& order,
                                      const ObjectPtr& parent)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.GetObject"));
    p.setErrorAction(action::Quiet);
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        if (!m_server)
            return nullptr;
        SDObjectPtr o = SDObject::create();
        // Without a parent the object loads its own records from the server, and one that did not
        // load is answered as null.
        if (!parent) {
            o->Init(objectType, m_server, m_serverID);
            o->Load(order, filter, true, QString(), false);
            return o->loaded() && o->Data() ? o : nullptr;
        }
        // With a parent the records come from the parent, which is asked for them by object type.
        // The new object is wrapped around that cache and no Load takes place.
        ds::CachePtr cache = ds::cacheOf(parent->call(QString(), {Variant(objectType)}));
        if (!cache)
            return nullptr;
        o->InitInDirect(cache, m_serverID);
        // An empty filter or order is not passed on, so whatever the cache already has stays in
        // force.
        if (!filter.isEmpty())
            cache->setFilter(filter);
        if (!order.isEmpty())
            cache->setOrder(order);
        return o;
    });
}

ds::CachePtr QELDataGlobals::GetIQELObject(const QString& objectType, const QString& order, const QString& filter,
                                           const QString& fields, bool)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.GetIQELObject"));
    return p.run(ds::CachePtr(), [&]() -> ds::CachePtr {
        if (!m_server)
            return nullptr;
        // The server limits the rows to what the user may see.
        return SDObject::openRecords(m_server, objectType, order, filter, fields, QString());
    });
}

SDObjectPtr QELDataGlobals::QueryData(const QString& sql)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.QueryData"));
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        if (!m_server)
            return nullptr;
        ds::CachePtr cache = ds::cacheOf(Variant(m_server->NewRecords(QStringLiteral("IQELObject"))));
        if (!cache)
            return nullptr;
        // The statement and the read-only setting have to be in place before Open runs the query.
        cache->setSQL(sql);
        cache->SetProp(ds::cacheprop::QueryWritable, false);
        cache->Open();
        SDObjectPtr o = SDObject::create();
        o->InitInDirect(cache, m_serverID);
        return o;
    });
}

// --- shortcuts -----------------------------------------------------------------------------------------------

QString QELDataGlobals::shortcutQuery(int32_t shortcutId, int32_t treeId)
{
    // Builds one row per shortcut with its form, its own report, filter and sequence, and the
    // user's overrides of them. Columns from the form carry an f prefix and those from the user's
    // default a u prefix, because s.* already brings in the plain names. The left joins keep a
    // shortcut that lacks a report, filter, sequence or default.
    QString sql = QStringLiteral(
        "select "
        "f.id as fid, f.qelid, f.qelindex as fqelindex, f.helpid, f.type as ftype, f.comments as fcomments, "
        "f.sys_flags as fsys_flags, f.xleft as fxleft, f.xtop as fxtop, f.height as fheight, f.width as fwidth, "
        "s.*, "
        "rep.copies, urep.copies as ucopies, "
        "fil.terms as filter, ufil.terms as ufilter, "
        "seq.terms as ordr, useq.terms as uordr, "
        "u.id as uid, u.xleft as uxleft, u.xtop as uxtop, u.width as uwidth, u.height as uheight, u.comments as ucomments, "
        "u.layout as ulayout, u.idgrfilter as uidgrfilter, u.idindata as uidindata, u.idgrreport as uidgrreport, "
        "u.idsequence as uidsequence "
        "from (((((((qelforms f inner join qelshortcut s on f.id=s.idqelforms) "
        "left join grreport rep on s.idgrreport=rep.id) "
        "left join grfilter fil on s.idgrfilter=fil.id) "
        "left join grfilter seq on s.idsequence=seq.id) "
        "left join (select * from qeludefault where idqeluser=");
    // The user is chosen inside the joined subquery. As a condition on the whole statement it
    // would drop the shortcuts for which this user has no default.
    sql += QString::number(UserID());
    sql += QStringLiteral(
        ") u on s.id = u.idqelshortcut) "
        "left join grreport urep on u.idgrreport=urep.id) "
        "left join grfilter ufil on u.idgrfilter=ufil.id) "
        "left join grfilter useq on u.idsequence=useq.id ");
    // A shortcut ID takes precedence over a tree ID. For example (7, 0) gives "Where s.id=7" and
    // (0, 3) gives "Where s.idqeltree=3" with the sort order; with both 0 the query is not
    // limited. GetCollection relies on the sort to spot repeated shortcuts.
    if (shortcutId != 0)
        sql += QStringLiteral("Where s.id=") + QString::number(shortcutId);
    else if (treeId != 0)
        sql += QStringLiteral("Where s.idqeltree=") + QString::number(treeId)
               + QStringLiteral(" order by s.idqeltree, s.name, s.id");
    return sql;
}

ObjectPtr QELDataGlobals::GetShortcutOB(int32_t shortcutId)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.GetShortcutOB"));
    return p.run(ObjectPtr(), [&]() -> ObjectPtr {
        if (!m_server)
            return nullptr;
        ds::CachePtr row = ds::cacheOf(Variant(m_server->OpenRecords(shortcutQuery(shortcutId, 0), QString(), QString(), QString(), 2)));
        // The descriptor is built by a hook, so the answer is null when no hook is installed, just
        // as when the shortcut has no row.
        if (!ds::isOnRow(row) || !dataHooks().formInfoFromRow)
            return nullptr;
        return dataHooks().formInfoFromRow(*this, row);
    });
}

// The kind decides both the result and what id means. Kind 4 lists the shortcuts of tree node id
// as an ObjectList. For the others id is a shortcut: kinds 1 to 3 list filter rows, kind 0 lists
// reports. Another kind gives null.
ObjectPtr QELDataGlobals::GetCollection(int kind, int32_t id, const QString& objectType)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.GetCollection"));
    p.setErrorAction(action::Quiet);
    return p.run(ObjectPtr(), [&]() -> ObjectPtr {
        if (!OpenShortCuts() || !OpenUserDefaults())
            return nullptr;
        if (kind == 4) {
            auto list = std::make_shared<ObjectList>();
            ds::CachePtr rows = ds::cacheOf(Variant(m_server->OpenRecords(shortcutQuery(0, id), QString(), QString(), QString(), 2)));
            // Kind 4 answers an empty list when there are no rows or no hook, whereas the other
            // kinds answer null when they find nothing.
            if (!rows || !dataHooks().formInfoFromRow)
                return list;
            Variant previous;
            for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
                const Variant sid = rows->Field(QStringLiteral("ID"));
                // A shortcut comes back in several rows if the user has more than one default for
                // it. The query sorts by ID last, so such rows are adjacent and comparing with the
                // previous ID is enough: IDs 4, 4, 9 give two entries.
                if (!previous.isEmpty() && Variant::equals(sid, previous))
                    continue;
                previous = sid;
                if (ObjectPtr info = dataHooks().formInfoFromRow(*this, rows))
                    list->add(info);
            }
            return list;
        }
        if (!OpenForms())
            return nullptr;
        ds::CachePtr shortcuts = m_shortcuts->Data();
        ds::CachePtr forms = m_forms->Data();
        // These searches leave the shortcut and form tables standing on the matching rows, and the
        // code below reads its fields from there. Moving either table in between would mix up two
        // shortcuts.
        bool found = shortcuts->Find(QStringLiteral("ID=") + QString::number(id), 0);
        if (found)
            found = forms->Find(QStringLiteral("ID=") + QString::number(shortcuts->Field(QStringLiteral("IDQELForms")).toLongOr(0)), 0);
        // Kinds 1 and 2 can do without a shortcut if the caller names the object type. Kinds 0 and
        // 3 need one. Past this check, either the form row was found or objectType is set, so the
        // next line does not read the type from a wrong row.
        if (!found && !((kind == 1 || kind == 2) && !objectType.isEmpty()))
            return nullptr;
        const QString type = !objectType.isEmpty() ? objectType : forms->Field(QStringLiteral("QelID")).toText();

        ds::CachePtr defaults = m_userDefaults->Data();
        const bool hasDefault =
            defaults->RecordCount() > 0 && defaults->Find(QStringLiteral("IDQELSHORTCUT=") + QString::number(id), 0);
        // The chosen entry: the user's own default, else the shortcut's.
        auto chosenId = [&](const QString& column) -> int32_t {
            // An ID of 0 in the user's default means no choice. With 0 there and 12 in the
            // shortcut the result is 12; with 15 there it is 15. Without a shortcut row the
            // fallback is 0.
            if (hasDefault) {
                const int32_t own = defaults->Field(column).toLongOr(0);
                if (own != 0)
                    return own;
            }
            return found ? shortcuts->Field(column).toLongOr(0) : 0;
        };

        if (kind >= 1 && kind <= 3) {
            if (!OpenFilters())
                return nullptr;
            // Both arrays are indexed by kind. Kind 1 reads FILTERTYPE 0 and the choice in
            // IDGRFilter, kind 2 reads type 2 and IDSequence, kind 3 reads type 1 and IDIndata.
            // Entry 0 is a filler, since kind 0 is handled further down.
            static const int filterTypes[] = {0, 0, 2, 1};
            static const char* const columns[] = {"", "IDGRFilter", "IDSequence", "IDIndata"};
            const int n = filterTypes[kind];
            ds::CachePtr filters = m_filters->Data();
            if (!filters->Find(QStringLiteral("QELTYPE=") + text::SQLQuote(type) + QStringLiteral(" AND FILTERTYPE=")
                                   + QString::number(n),
                               0))
                return nullptr;
            const int32_t chosen = chosenId(QLatin1String(columns[kind]));
            XCollectionPtr list = XCollection::create();
            // Starts on the row that Find reached and stops at the first row of another group. The
            // -1 stands for an unreadable filter type; it equals none of the values 0, 1 and 2, so
            // such a row ends the run too.
            while (!filters->isEOF()
                   && filters->Field(QStringLiteral("QELTYPE")).toText().compare(type, Qt::CaseInsensitive) == 0
                   && filters->Field(QStringLiteral("FILTERTYPE")).toLongOr(-1) == n) {
                const int32_t rowId = filters->Field(QStringLiteral("ID")).toLongOr(0);
                // The item's key is the row ID behind a prefix, so row 12 is filed under "ID12".
                // Report items below use "12_" instead, so a key from one list does not work in
                // the other.
                XCItemPtr item = list->Add(QStringLiteral("ID") + QString::number(rowId));
                item->setID(rowId);
                item->setDispName(filters->Field(QStringLiteral("Name")).toText());
                if (rowId == chosen) {
                    item->setSelected(true);
                    item->setDefault(true);
                }
                filters->MoveNext();
            }
            return list;
        }
        if (kind == 0) {
            if (!OpenReports())
                return nullptr;
            ds::CachePtr reports = m_reports->Data();
            if (!reports->Find(QStringLiteral("QELTYPE=") + text::SQLQuote(type), 0))
                return nullptr;
            const int32_t chosen = chosenId(QStringLiteral("IDGRReport"));
            // An installed hook may supply its own list class. Without a hook, or when the hook
            // returns null, a plain XCollection is filled instead, so exactly one of the two lists
            // exists in the loop.
            std::unique_ptr<ReportList> hooked =
                dataHooks().newReportList ? dataHooks().newReportList(*this, type) : nullptr;
            XCollectionPtr plain = hooked ? nullptr : XCollection::create();
            while (!reports->isEOF()
                   && reports->Field(QStringLiteral("QELType")).toText().compare(type, Qt::CaseInsensitive) == 0) {
                const int32_t rowId = reports->Field(QStringLiteral("ID")).toLongOr(0);
                const QString name = reports->Field(QStringLiteral("Name")).toText();
                if (hooked) {
                    // The hooked list gets the chosen state as an argument, where the plain list
                    // has it set on the item.
                    hooked->addReport(rowId, name, rowId == chosen);
                } else {
                    XCItemPtr item = plain->Add(QString::number(rowId) + QLatin1Char('_'));
                    item->setID(rowId);
                    item->setDispName(name);
                    if (rowId == chosen) {
                        item->setSelected(true);
                        item->setDefault(true);
                    }
                }
                reports->MoveNext();
            }
            return hooked ? hooked->object() : std::static_pointer_cast<Object>(plain);
        }
        return nullptr;
    });
}

// --- record protection and the document folder ----------------------------------------------------------------

bool QELDataGlobals::Verify(int32_t what, const ObjectPtr& record)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.Verify"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        int32_t sysFlags = 0;
        // Without a record the flags stay 0, so changing and deleting are both allowed.
        if (record) {
            try {
                sysFlags = record->call(QStringLiteral("Field"), {Variant(QStringLiteral("sys_flags"))}).toLongOr(0);
            } catch (const Error&) {
                sysFlags = 0;   // a record without sys_flags has no flags
            }
        }
        bool allowed = false;
        int textId = 0;
        QString english;
        // The request bits are tested in this order and the first match decides: 1 is granted
        // outright, 2 asks to change and is refused by flag 1, 4 asks to delete and is refused by
        // flag 2. A request with none of them is refused without a message, because textId stays
        // 0.
        if (what & 1) {
            allowed = true;
        } else if (what & 2) {
            allowed = (sysFlags & 1) == 0;
            textId = 623;
            english = QStringLiteral("System components may not be changed.");
        } else if (what & 4) {
            allowed = (sysFlags & 2) == 0;
            textId = 624;
            english = QStringLiteral("System components may not be deleted.");
        }
        // Bit 0x1000 asks for a message on refusal. Example: 0x1004 on a record with sys_flags 2
        // shows text 624 and returns false; plain 4 returns false silently.
        if (!allowed && textId != 0 && (what & 0x1000))
            QELMsgBox(UIStrings::textOr(textId, english), msgstyle::Information, QStringLiteral("QEL 6.6"));
        return allowed;
    });
}

QString QELDataGlobals::DocFilePath()
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.DocFilePath"));
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&]() -> QString {
        auto connection = QELConnect();
        if (!connection)
            return QString();
        QString path = connection->ReadOption(0, QStringLiteral("General"), QStringLiteral("DocFiles"), Variant(QString()))
                           .toText();
        // An empty setting is returned as it is. Adding a separator would turn it into the root
        // folder.
        if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
            return path;
        // The folder's own separator.
        const bool windows = path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/'));
        return path + (windows ? QLatin1Char('\\') : QLatin1Char('/'));
    });
}

QString QELDataGlobals::DocFileName(const QString& name)
{
    if (name.isEmpty())
        return QString();
    // A name with a drive or scheme colon, or with a leading separator, counts as complete.
    // Others, such as "letters\a.doc", are put below the document folder.
    if (name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        return name;
    // DocFilePath ends in a separator or is empty, so plain joining works; when it is empty the
    // name comes back unchanged.
    return DocFilePath() + name;
}

}  // namespace qel
