// Record cache: named methods, numbered properties, the registry, and the
// members scripts reach by name.
#include "objcache_fixture.h"

#include "components/dataserver/server/params.h"
#include "components/dataserver/server/registry.h"

using namespace qel;
using namespace qel::ds;
using namespace dstest;

namespace {

Variant callMethod(const CachePtr& c, const QString& name, const ParamsPtr& p)
{
    return c->CallMethod(name, p, Variant());
}

int32_t addInvoice(const ServerPtr& server, const QString& no, int partner, int rows)
{
    auto conn = server->Connection();
    const int32_t inv = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo"), QStringLiteral("IDPartner")},
                                        {Variant(no), Variant(partner)});
    for (int i = 1; i <= rows; ++i)
        conn->insertRow(QStringLiteral("SDInvoiceRow"),
                        {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity")},
                        {Variant(int(inv)), Variant(i), Variant(double(i))});
    return inv;
}

}  // namespace

// Every method and server function the registry says is built has a
// handler, and the other way round.
TEST(DsObjCacheRegistry, MethodsMatchTheRegistry)
{
    const auto built = [](const char* kind) {
        QStringList names;
        for (const OperationInfo& o : operationRegistry())
            if (o.target == Target::RecordCache && o.status == Status::Built && QByteArray(o.kind) == kind)
                names << QString::fromLatin1(o.name).toLower();
        names.sort();
        return names;
    };
    const auto lower = [](QStringList names) {
        for (QString& n : names)
            n = n.toLower();
        names.sort();
        return names;
    };
    EXPECT_EQ(lower(QELObjCache::methodNames()), built("method"));
    EXPECT_EQ(lower(QELObjCache::functionNames()), built("function"));
}

// Every readable property the registry lists answers on an open cache.
TEST_P(ObjCacheTest, RegisteredPropertiesAnswer)
{
    addCompanies(3);
    CachePtr c = open(QStringLiteral("GRCompany"));
    for (const PropertyInfo& p : propertyRegistry()) {
        if (p.target != Target::RecordCache || p.status == Status::Later || QByteArray(p.access) == "set")
            continue;
        SCOPED_TRACE(p.number);
        EXPECT_EQ(errorOf([&] { c->GetProp(p.number); }), 0);
    }
}

// Field paths through the structure: no rows are read.
TEST_P(ObjCacheTest, LinkedTableNameAndFieldType)
{
    struct Case {
        const char* path;
        const char* table;
        int type;
    };
    const std::vector<Case> cases = {
        {"DocNo", "SDInvoice", 10},
        {"DocDate", "SDInvoice", 8},
        {"Partner", "GRCompany", 1000},
        {"Partner.Name", "GRCompany", 10},
        {"partner.grcurrency.code", "GRCurrency", 10},
        {"Partner.CreditLimit", "GRCompany", 5},
        {"SDInvoiceRow", "SDInvoiceRow", 1000},
        {"SDInvoiceRow.Quantity", "SDInvoiceRow", 7},
        {"NoSuch", "", 0},
        {"Partner.NoSuch", "", 0},
        {"DocNo.Partner", "", 0},
    };
    auto c = std::dynamic_pointer_cast<QELObjCache>(m_admin->NewRecords(QStringLiteral("SDInvoice")));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        ParamsPtr p = m_admin->NewParams();
        p->setItem(QStringLiteral("Field"), Variant(QString::fromLatin1(k.path)));
        EXPECT_EQ(callMethod(c, ds::cachemethod::LinkedTableName, p).toText(), QLatin1String(k.table));
        EXPECT_EQ(callMethod(c, ds::cachemethod::LinkedFieldType, p).toLong(), k.type);
    }
    EXPECT_FALSE(c->isOpen());
}

// ParseFields: a condition over link paths becomes one over joined tables
// that selects the same rows as the joins written by hand.
TEST_P(ObjCacheTest, ParseFieldsJoinsTheLinkedTables)
{
    exec(QStringLiteral("INSERT INTO GRCurrency (Code) VALUES ('EUR'), ('USD')"));
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, IDGRCurrency) VALUES ('P1', 'Pat', 1), ('P2', 'Paul', 2), "
                        "('Q1', 'Quinn', 1)"));
    for (int partner : {1, 2, 3, 1})
        addInvoice(m_admin, QStringLiteral("N%1").arg(partner), partner, 0);
    addInvoice(m_admin, QStringLiteral("N0"), 0, 0);   // no partner: only a left join keeps it
    struct Case {
        const char* condition;
        bool left;
        const char* handWritten;
    };
    const std::vector<Case> cases = {
        {"Partner.Name LIKE 'P*' AND Partner.GRCurrency.Code = 'EUR'", true,
         "SELECT S.ID FROM (SDInvoice S LEFT JOIN GRCompany C ON S.IDPartner = C.ID) LEFT JOIN GRCurrency R "
         "ON C.IDGRCurrency = R.ID WHERE C.Name LIKE 'P*' AND R.Code = 'EUR'"},
        {"Partner.Code IS NULL OR DocNo = 'N2'", true,
         "SELECT S.ID FROM SDInvoice S LEFT JOIN GRCompany C ON S.IDPartner = C.ID WHERE C.Code IS NULL OR S.DocNo = 'N2'"},
        {"Partner.Code IS NULL OR DocNo = 'N2'", false,
         "SELECT S.ID FROM SDInvoice S INNER JOIN GRCompany C ON S.IDPartner = C.ID WHERE C.Code IS NULL OR S.DocNo = 'N2'"},
        {"DocNo <> 'Partner.Name' AND Len(Partner.Name) = 4", true,
         "SELECT S.ID FROM SDInvoice S LEFT JOIN GRCompany C ON S.IDPartner = C.ID WHERE Len(C.Name) = 4"},
    };
    auto c = std::dynamic_pointer_cast<QELObjCache>(m_admin->NewRecords(QStringLiteral("SDInvoice")));
    auto ids = [&](const QString& sql) {
        QStringList out;
        for (const auto& r : m_admin->Connection()->readSql(sql).rows)
            out << r[0].toText();
        out.sort();
        return out.join(QLatin1Char(','));
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.condition);
        ParamsPtr p = m_admin->NewParams();
        p->setItem(QStringLiteral("SelectQuery"), Variant(QStringLiteral("<<<23>>>") + QString::fromLatin1(k.condition)));
        p->setItem(QStringLiteral("LeftJoin"), k.left);
        const QString parsed = callMethod(c, ds::cachemethod::ParseFields, p).toText();
        const QString sql = QStringLiteral("SELECT A23.ID FROM ") + p->text(QStringLiteral("From"))
                            + QStringLiteral(" WHERE ") + parsed;
        EXPECT_EQ(ids(sql), ids(QLatin1String(k.handWritten))) << sql.toStdString();
        EXPECT_FALSE(ids(sql).isEmpty());
    }
    ParamsPtr bad = m_admin->NewParams();
    bad->setItem(QStringLiteral("SelectQuery"), QStringLiteral("Partner.NoSuch = 1"));
    EXPECT_EQ(errorOf([&] { callMethod(c, ds::cachemethod::ParseFields, bad); }), dserr::NoSuchColumn);
}

// A filter that names fields through links keeps the rows whose linked rows
// meet it (a row without the link reads them as Null), alone, excluded, over
// two links, and beside a sub-query whose names are its own table's.
TEST_P(ObjCacheTest, FiltersThroughLinkPaths)
{
    exec(QStringLiteral("INSERT INTO GRCurrency (Code) VALUES ('EUR'), ('USD')"));
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, IDGRCurrency) VALUES ('P1', 'Pat', 1), ('P2', 'Paul', 2), "
                        "('Q1', 'Partner.Name', 1)"));
    for (int partner : {1, 2, 3, 1})
        addInvoice(m_admin, QStringLiteral("N%1").arg(partner), partner, 0);
    addInvoice(m_admin, QStringLiteral("N0"), 0, 0);
    const struct {
        const char* filter;
        const char* numbers;
    } cases[] = {
        {"(Partner.Name = 'Pat')", "N1,N1"},
        {"Partner.Name Like 'P*' AND DocNo <> 'N1'", "N2,N3"},
        {"EXCL ((Partner.Name = 'Pat'))", "N0,N2,N3"},
        {"Partner.Code Is Null", "N0"},
        {"Partner.GRCurrency.Code = 'EUR'", "N1,N1,N3"},
        {"DocNo = 'Partner.Name' OR Partner.Name = 'Partner.Name'", "N3"},
        {"IDPartner IN (SELECT ID FROM GRCompany WHERE Name Like 'P*') AND Partner.GRCurrency.Code = 'USD'", "N2"},
    };
    auto c = std::dynamic_pointer_cast<QELObjCache>(m_admin->OpenRecords(QStringLiteral("SDInvoice"), {}, {}, {}, 4));
    ASSERT_TRUE(c);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.filter);
        c->setFilter(QString::fromLatin1(k.filter));
        QStringList numbers;
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
            numbers << c->Field(QStringLiteral("DocNo")).toText();
        numbers.sort();
        EXPECT_EQ(numbers.join(QLatin1Char(',')), QString::fromLatin1(k.numbers));
    }
    EXPECT_NE(errorOf([&] { c->setFilter(QStringLiteral("Partner.NoSuch = 1")); }), 0);
}

// An order through links: the rows in the order of their linked rows'
// values (a row without the link first, as Null), over one and two links,
// beside the own fields, on the server cache (the database orders) and on a
// client cache over it (in memory) alike; a linked row the user may not see
// orders as none, so its value never shows through the order.
TEST_P(ObjCacheTest, OrdersThroughLinkPaths)
{
    exec(QStringLiteral("INSERT INTO GRCurrency (Code) VALUES ('EUR'), ('USD')"));
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, IDGRCurrency, CreditLimit, IDSettlCompany) VALUES "
                        "('P1', 'Zed', 1, 10, 0), ('P2', 'Ann', 2, 20, 0), ('P3', 'Mid', 0, 20, 0), "
                        "('H1', 'Zzz hidden', 1, 100, 0), ('S1', 'Bob', 2, 30, 4), ('S2', 'Cid', 1, 30, 2)"));
    for (int partner : {1, 2, 3})
        addInvoice(m_admin, QStringLiteral("N%1").arg(partner), partner, 0);
    addInvoice(m_admin, QStringLiteral("N0"), 0, 0);
    const struct {
        const char* order;
        const char* numbers;
    } cases[] = {
        {"Partner.Name", "N0,N2,N3,N1"},
        {"Partner.Name DESC", "N1,N3,N2,N0"},
        {"[Partner].[Name]", "N0,N2,N3,N1"},
        {"Partner.GRCurrency.Code DESC, DocNo", "N2,N1,N0,N3"},
        {"Partner.GRCurrency.Code, Partner.Name DESC", "N3,N0,N1,N2"},
    };
    for (bool client : {false, true}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.order) + (client ? " (client cache)" : ""));
            CachePtr c = open(QStringLiteral("SDInvoice"));
            if (client) {
                CachePtr copy = QELObjCache::createClient();
                copy->Attach(c);
                c = copy;
            }
            c->setOrder(QString::fromLatin1(k.order));
            EXPECT_EQ(column(c, QStringLiteral("DocNo")).join(QLatin1Char(',')), QString::fromLatin1(k.numbers));
        }
    }
    CachePtr invoices = open(QStringLiteral("SDInvoice"));
    EXPECT_NE(errorOf([&] { invoices->setOrder(QStringLiteral("Partner.NoSuch")); }), 0);

    // The clerk sees the companies up to a credit limit of 30: S1's
    // settlement company is hidden from him and orders as none.
    ServerPtr clerk = connectClerk(2 + 4 + 8 + 16, QStringLiteral("CreditLimit <= 30"));
    for (bool client : {false, true}) {
        SCOPED_TRACE(client ? "client cache" : "server cache");
        CachePtr c = open(QStringLiteral("GRCompany"), {}, {}, {}, 4, clerk);
        if (client) {
            CachePtr copy = QELObjCache::createClient();
            copy->Attach(c);
            c = copy;
        }
        c->setOrder(QStringLiteral("SettlCompany.Name"));
        EXPECT_EQ(column(c, QStringLiteral("Code")).join(QLatin1Char(',')), QStringLiteral("P1,P2,P3,S1,S2"));
    }
}

TEST_P(ObjCacheTest, CloneRowPrepareFieldsAndLinkedTable)
{
    addCompanies(3);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    c->MoveNext();
    const Variant mark = callMethod(c, ds::cachemethod::CloneRow, nullptr);
    EXPECT_EQ(c->Bookmark().toLong(), mark.toLong());
    EXPECT_EQ(c->AbsolutePosition(), 2);   // right below the row it copies
    EXPECT_TRUE(c->Field(QStringLiteral("ID")).isNull());
    EXPECT_EQ(c->Field(QStringLiteral("Name")).toText(), QStringLiteral("Name 2"));
    EXPECT_EQ(c->Field(QStringLiteral("CreditLimit")).toCurrency().raw, 200000);
    c->Update();
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Code = 'C002'")), QStringLiteral("2"));

    auto few = std::dynamic_pointer_cast<QELObjCache>(m_admin->NewRecords(QStringLiteral("GRCompany")));
    ParamsPtr p = m_admin->NewParams();
    p->setItem(QStringLiteral("FieldList"), Variant(VariantArray::fromList({Variant("Code"), Variant("Name")})));
    EXPECT_TRUE(callMethod(few, ds::cachemethod::PrepareFields, p).isTrue());
    few->Open();
    EXPECT_EQ(few->fieldDefs().size(), 3u);
    EXPECT_EQ(few->RecordCount(), 4);

    const int32_t inv = addInvoice(m_admin, QStringLiteral("I"), 0, 5);
    CachePtr docs = open(QStringLiteral("SDInvoice"));
    ParamsPtr q = m_admin->NewParams();
    q->setItem(QStringLiteral("fieldName"), QStringLiteral("SDInvoiceRow"));
    q->setItem(QStringLiteral("MaxLinkedRecords"), 2);
    EXPECT_TRUE(callMethod(docs, ds::cachemethod::GetLinkedTable, q).isTrue());
    CachePtr limited = objectAs<QELObjCache>(q->Item(QStringLiteral("LinkedTable")));
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->RecordCount(), 2);
    EXPECT_EQ(limited->GetProp(cacheprop::RowCount).toLong(), 5);
    EXPECT_EQ(limited->Field(QStringLiteral("IDSDInvoice")).toLong(), inv);

    EXPECT_TRUE(callMethod(docs, ds::cachemethod::AfterUpdate, m_admin->NewParams()).isTrue());
    EXPECT_EQ(errorOf([&] { callMethod(docs, QStringLiteral("NoSuchMethod"), nullptr); }), dserr::UnknownOperation);
}

// Numbered properties as the grid, the rows browser and the data object use them.
TEST_P(ObjCacheTest, NumberedProperties)
{
    const int32_t inv = addInvoice(m_admin, QStringLiteral("I"), 0, 4);
    CachePtr docs = open(QStringLiteral("SDInvoice"));
    CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
    EXPECT_EQ(rows->GetProp(cacheprop::TypeName).toText(), QStringLiteral("SDInvoiceRow"));
    EXPECT_TRUE(rows->GetProp(cacheprop::HasSortNumber).isTrue());
    rows->Move(1);
    EXPECT_EQ(rows->GetProp(cacheprop::Position).toLong(), 1);
    EXPECT_DOUBLE_EQ(rows->GetProp(cacheprop::PercentPosition).toDouble(), 25.0);
    // 29/30: the row changes places with its neighbour, sort numbers exchanged.
    rows->SetProp(cacheprop::MoveUp, true);
    EXPECT_EQ(rows->GetProp(cacheprop::Position).toLong(), 0);
    EXPECT_EQ(column(rows, QStringLiteral("Quantity")).join(QLatin1Char(',')), QStringLiteral("2,1,3,4"));
    EXPECT_EQ(column(rows, QStringLiteral("SortNo")).join(QLatin1Char(',')), QStringLiteral("1,2,3,4"));
    rows->MoveLast();
    rows->SetProp(cacheprop::MoveDown, true);   // already the last: nothing moves
    EXPECT_EQ(rows->GetProp(cacheprop::Position).toLong(), 3);
    docs->Update();            // the linked rows are written with their document
    EXPECT_EQ(raw(QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE IDSDInvoice = %1 ORDER BY SortNo").arg(inv)),
              QStringLiteral("2,1,3,4"));
    // 16 and 17: marks of the current row.
    rows->MoveFirst();
    rows->SetProp(cacheprop::Deleted, true);
    EXPECT_TRUE(rows->GetProp(cacheprop::Deleted).isTrue());
    rows->SetProp(cacheprop::Deleted, false);
    rows->AddNew();
    EXPECT_TRUE(rows->GetProp(cacheprop::NewRow).isTrue());
    rows->CancelUpdate();
    // 22: valid mark.
    rows->SetProp(cacheprop::RowValid, false);
    EXPECT_FALSE(rows->GetProp(cacheprop::RowValid).isTrue());
    // 50 and 56: extra conditions applied when the set is read again.
    addCompanies(10);
    exec(QStringLiteral("UPDATE GRCompany SET record_state = 'A' WHERE CreditLimit > 80"));
    CachePtr c = open(QStringLiteral("GRCompany"));
    c->SetProp(cacheprop::ExtraCondition, QStringLiteral("CreditLimit > 30"));
    c->SetProp(cacheprop::ArchiveCondition, QStringLiteral("record_state<>'A' OR record_state IS NULL"));
    EXPECT_EQ(c->RecordCount(), 10);
    c->Refresh(true);
    EXPECT_EQ(c->RecordCount(), 5);
    // 53 and 52: a limit holds the rows back and tells how many there are.
    c->SetProp(cacheprop::RowLimit, 3);
    c->Refresh(true);
    EXPECT_EQ(c->RecordCount(), 0);
    EXPECT_EQ(c->GetProp(cacheprop::RowCount).toLong(), 5);
    c->call(QStringLiteral("Requery"), {Variant(-1), Variant(0), Variant(-1)});
    EXPECT_EQ(c->RecordCount(), 5);
    EXPECT_EQ(errorOf([&] { c->SetProp(cacheprop::TypeName, QStringLiteral("x")); }), dserr::BadArgument);
}

// A secondary cache saved through a fresh set of the linked rows (property
// 42), as the data object saves the caches of a row.
TEST_P(ObjCacheTest, SaveThroughPropertyFortyTwo)
{
    const int32_t inv = addInvoice(m_admin, QStringLiteral("I"), 0, 2);
    CachePtr docs = open(QStringLiteral("SDInvoice"));
    CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
    CachePtr secondary = QELObjCache::createClient();
    secondary->SetProp(cacheprop::AttachRows, -1);
    secondary->SetProp(cacheprop::LinkedRows, true);
    secondary->Attach(rows);
    secondary->setField(QStringLiteral("Price"), 3);
    secondary->AddNew();
    secondary->setField(QStringLiteral("SortNo"), 3);
    secondary->Update();

    CachePtr fresh = open(QStringLiteral("SDInvoiceRow"), {}, QStringLiteral("IDSDInvoice = %1").arg(inv));
    fresh->call(QStringLiteral("Link"), {Variant(rows->Link().field), docs->Field(QStringLiteral("@@ID"))});
    EXPECT_EQ(fresh->Link().masterId, inv);
    secondary->SetPropObject(cacheprop::SaveTarget, fresh);
    secondary->SetProp(cacheprop::Save, true);
    EXPECT_TRUE(secondary->LastSaveOK());
    EXPECT_EQ(rowsText(QStringLiteral("SELECT IDSDInvoice, SortNo, Price FROM SDInvoiceRow ORDER BY SortNo")),
              QStringLiteral("%1:1:3,%1:2:0,%1:3:0").arg(inv));
    // The Source reads its rows again.
    EXPECT_EQ(column(rows, QStringLiteral("Price")).join(QLatin1Char(',')), QStringLiteral("3,0,0"));
    secondary->SetPropObject(cacheprop::SaveTarget, nullptr);
    secondary->UpdateBatch();   // nothing pending any more
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")), QStringLiteral("3"));
}

// What scripts see: members by name, out-arguments, the default member,
// For Each over the fields.
TEST_P(ObjCacheTest, ScriptsReachTheCacheByName)
{
    addCompanies(3);
    ObjectPtr o = m_admin->OpenRecords(QStringLiteral("GRCompany"), QStringLiteral("Code"), {}, {}, 4);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->typeName(), QStringLiteral("IQELObject"));
    Args code{Variant("Code")};
    EXPECT_EQ(o->get(QString(), code).toText(), QStringLiteral("C001"));   // the default member
    EXPECT_EQ(o->get(QStringLiteral("Item"), code).toText(), QStringLiteral("C001"));
    Args find{Variant("Code = 'C003'"), Variant(0), Variant(false)};
    o->call(QStringLiteral("Find"), find);
    EXPECT_TRUE(find[2].isTrue());
    const Variant mark = o->get(QStringLiteral("Bookmark"));
    o->call(QStringLiteral("MoveFirst"), {});
    o->set(QStringLiteral("Bookmark"), mark);
    EXPECT_EQ(o->get(QStringLiteral("Field"), code).toText(), QStringLiteral("C003"));
    o->set(QStringLiteral("Field"), code, Variant("C3X"));
    Args status{Variant(false)};
    o->call(QStringLiteral("Update"), status);
    EXPECT_TRUE(status[0].isTrue());
    o->call(QStringLiteral("MoveNext"), {});
    EXPECT_TRUE(o->get(QStringLiteral("EOF")).isTrue());
    EXPECT_FALSE(o->get(QStringLiteral("BOF")).isTrue());
    EXPECT_EQ(o->get(QStringLiteral("RecordCount")).toLong(), 3);

    // A failing save with a status argument answers False instead of raising.
    o->call(QStringLiteral("MoveFirst"), {});
    o->set(QStringLiteral("Field"), code, Variant(QString(70, QLatin1Char('x'))));
    Args failed{Variant(true)};
    EXPECT_NO_THROW(o->call(QStringLiteral("Update"), failed));
    EXPECT_FALSE(failed[0].isTrue());
    o->call(QStringLiteral("CancelUpdate"), {});

    ObjectPtr fields = o->get(QStringLiteral("Fields")).toObject();
    QStringList names;
    for (const Variant& f : fields->enumerate())
        names << f.toObject()->get(QStringLiteral("Name")).toText();
    EXPECT_TRUE(names.contains(QStringLiteral("CreditLimit")));
    EXPECT_TRUE(names.contains(QStringLiteral("GRCurrency")));   // the link of IDGRCurrency
    Args name{Variant("GRCompContPerson")};
    ObjectPtr link = fields->get(QStringLiteral("Item"), name).toObject();
    EXPECT_EQ(link->get(QStringLiteral("Type")).toLong(), 1000);
    EXPECT_EQ(link->get(QStringLiteral("Attributes")).toLong() & 0x2001, 0x2001);
    Args missing{Variant("NoSuch")};
    EXPECT_EQ(errorOf([&] { fields->get(QStringLiteral("Item"), missing); }), dserr::NoSuchColumn);
    fields->call(QStringLiteral("SetProp"), {Variant(1), Variant(true)});
    EXPECT_TRUE(fields->get(QStringLiteral("Item"), missing).isNothing());

    // A clone of a link field is a second, independent cache of the same rows.
    ObjectPtr clone = link->call(QStringLiteral("Clone"), {Variant("Persons2")}).toObject();
    fields->call(QStringLiteral("Add"), {Variant(clone)});
    Args first{Variant("GRCompContPerson")};
    Args second{Variant("Persons2")};
    EXPECT_FALSE(Variant::sameObject(o->get(QStringLiteral("Field"), first), o->get(QStringLiteral("Field"), second)));
    EXPECT_EQ(objectAs<QELObjCache>(o->get(QStringLiteral("Field"), second))->TypeName(),
              QStringLiteral("GRCompContPerson"));

    // Values kept with a row that are no columns (the grid's pseudo-fields).
    Args when{Variant("@@when")};
    EXPECT_TRUE(o->get(QStringLiteral("Field"), when).isEmpty());
    o->set(QStringLiteral("Field"), when, Variant(false));
    EXPECT_FALSE(o->get(QStringLiteral("Field"), when).isEmpty());
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Code = 'C3X'")), QStringLiteral("1"));
}
