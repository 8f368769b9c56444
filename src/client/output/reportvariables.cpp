/*
 * Supplies reports with a fixed set of named values on database, user, currency and owner company.
 * addVariables holds the rules once and reaches its target through three callbacks, so a parameter
 * list and a Basic collection are filled alike. A value the caller has already given stays, except
 * QEL_Currency, which is replaced. The steps run in order because the company texts depend on the
 * owner ID found or added before them. keyedValues goes the other way and reads the pairs out of a
 * collection.
 */
#include "client/output/reportvariables.h"

#include "client/data/datamap.h"
#include "client/document/docobject.h"
#include "components/basic/classes.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/collections.h"
#include "shared/qelbug.h"

#include <functional>

namespace qel::output {

namespace {

// The keyed values the variables are added to, whatever holds them.
struct KeyedValues {
    // Answers nullopt for an absent key, which is different from a key that holds an empty value.
    std::function<std::optional<Variant>(const QString&)> find;
    // Called when the key is known to be absent, so an implementation may append without looking
    // for duplicates.
    std::function<void(const QString&, const Variant&)> add;
    // Called just after find has met the key; the implementations rely on that and do not check
    // the index for -1.
    std::function<void(const QString&)> remove;
};

// The first row of a read under the user's rights; nullptr when none.
ds::CachePtr firstRow(QELDataGlobals& session, const QString& type, int32_t id, const QString& fields)
{
    const ds::CachePtr rows =
        session.GetIQELObject(type, QString(), QStringLiteral("ID=") + QString::number(id), fields);
    if (!rows || rows->RecordCount() == 0)
        return nullptr;
    // Leaves the cache on the row, so the caller can read its fields at once.
    rows->MoveFirst();
    return rows;
}

void addVariables(const ReportVariableSource& source, const KeyedValues& values)
{
    Proc p(Proc::Module, QStringLiteral("QELDocObject.AddReportVariables"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        QELDataGlobals* session = source.session.get();
        // Computes and adds a value only while the key is absent.
        const auto addMissing = [&](const char* key, const std::function<std::optional<Variant>()>& value) {
            // The value function runs after the lookup, so a key the caller supplied saves its
            // database reads. A nullopt leaves the key out, while an empty text is added: without
            // a session QEL_UserID is absent but QEL_UserName is there and empty.
            p.step([&] {
                const QString name = QLatin1String(key);
                if (values.find(name))
                    return;
                if (const std::optional<Variant> v = value())
                    values.add(name, *v);
            });
        };

        addMissing("DataBaseID", [&]() -> std::optional<Variant> {
            const QString fallback = session ? session->DispName() : QString();
            // The server comes from the source's serverID, not from the session, whose display
            // name serves when no connection is found and as the default of the option.
            const ds::ServerPtr server = QELDataMap::instance().Server(source.serverID);
            const std::shared_ptr<ds::QELConnect> c = server ? server->Connection() : nullptr;
            if (!c)
                return Variant(fallback);
            return Variant(c->ReadOption(0, QStringLiteral("DataBase"), QStringLiteral("BaseID"), Variant(fallback))
                               .toText());
        });
        addMissing("QEL_UserID", [&]() -> std::optional<Variant> {
            if (!session)
                return std::nullopt;
            return Variant::fromLong(session->UserID());
        });
        addMissing("QEL_UserName",
                   [&]() -> std::optional<Variant> { return Variant(session ? session->User() : QString()); });
        // Unlike the other keys this one follows the source even when the caller set it. The old
        // entry has to go first, since add appends and would leave the key twice. An empty mode
        // counts as "DOC".
        p.step([&] {
            const QString key = QStringLiteral("QEL_Currency");
            if (values.find(key))
                values.remove(key);
            values.add(key, Variant(source.currencyMode.isEmpty() ? QStringLiteral("DOC") : source.currencyMode));
        });
        const std::shared_ptr<ds::QELConnect> connection = session ? session->QELConnect() : nullptr;
        // Uses the connection unchecked, so whoever calls it must have tested connection first.
        const auto option = [&](const char* category, const char* name) {
            return connection->ReadOption(0, QLatin1String(category), QLatin1String(name), Variant(0)).toLongOr(0);
        };
        addMissing("QEL_OwnerID", [&]() -> std::optional<Variant> {
            if (!connection)
                return std::nullopt;
            return Variant::fromLong(option("Owner", "GRCompany"));
        });
        // The owner company: the ID the list holds, or the option's.
        ds::CachePtr company;
        p.step([&] {
            // Read back from the target, so an owner ID given by the caller wins over the option.
            // An absent, non-numeric or zero ID leaves company null, and the four owner texts are
            // then not added.
            const std::optional<Variant> owner = values.find(QStringLiteral("QEL_OwnerID"));
            const int32_t id = owner && owner->isNumeric() ? owner->toLongOr(0) : 0;
            if (id != 0 && session)
                company = firstRow(*session, QStringLiteral("GRCompany"), id,
                                   QStringLiteral("ID, Name, RegNo, TaxOfficeCode, LocationAddr, VatNo, Address"));
        });
        // The tax office code and the location address; a company without
        // them gives its VAT number and its address.
        struct OwnerText {
            const char* key;
            const char* field;
            // The field used when the first one is blank; nullptr when there is no substitute.
            const char* otherwise;
        };
        const OwnerText ownerTexts[] = {{"QEL_OwnerName", "Name", nullptr},
                                        {"QEL_OwnerRegNo", "RegNo", nullptr},
                                        {"QEL_OwnerTaxCode", "TaxOfficeCode", "VatNo"},
                                        {"QEL_OwnerAddress", "LocationAddr", "Address"}};
        const auto text = [&](const char* field) {
            const Variant v = company->Field(QLatin1String(field));
            return v.isNull() || v.isEmpty() ? QString() : v.toText();
        };
        if (company)
            for (const OwnerText& t : ownerTexts)
                addMissing(t.key, [&, t]() -> std::optional<Variant> {
                    const QString own = text(t.field);
                    // A TaxOfficeCode of blanks counts as missing and gives VatNo. A blank name
                    // has no substitute and is added as it is.
                    return Variant(own.trimmed().isEmpty() && t.otherwise ? text(t.otherwise) : own);
                });
        addMissing("QEL_RefCurrency", [&]() -> std::optional<Variant> {
            // A connection is obtained through the session, so passing this test also means
            // session is not null below.
            if (!connection)
                return std::nullopt;
            const int32_t id = option("GRCurrency", "RefCurrency");
            // Without a reference currency the key is still added, with an empty text.
            if (id == 0)
                return Variant(QString());
            const ds::CachePtr currency = firstRow(*session, QStringLiteral("GRCurrency"), id, QStringLiteral("ID, Code"));
            return Variant(currency ? currency->Field(QStringLiteral("Code")).toText() : QString());
        });
    });
}

}  // namespace

ReportVariableSource reportVariableSourceOf(QELDocObject& doc)
{
    const SDObjectPtr data = doc.DataOB();
    // The data object's server comes first; the document's own is used when it has no data object.
    return {doc.GData(), data ? data->serverID() : doc.serverID(), doc.CurrencyMode()};
}

void AddReportVariables(const ReportVariableSource& source, ReportParameterList& parameters)
{
    // Finds the first entry of the key, ignoring case; -1 when there is none.
    const auto at = [&](const QString& key) {
        for (qsizetype i = 0; i < parameters.size(); ++i)
            if (parameters[i].first.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return qsizetype(-1);
    };
    addVariables(source, {[&](const QString& key) -> std::optional<Variant> {
                              const qsizetype i = at(key);
                              return i < 0 ? std::nullopt : std::optional<Variant>(parameters[i].second);
                          },
                          [&](const QString& key, const Variant& v) { parameters.append({key, v}); },
                          [&](const QString& key) { parameters.removeAt(at(key)); }});
}

void AddReportVariables(const ReportVariableSource& source, basic::Collection* parameters)
{
    if (!parameters)
        return;
    basic::Collection& c = *parameters;
    // The collection's keys are compared in folded form, the form in which add stores them. The
    // index is bounded by both vectors because there may be fewer keys than items.
    const auto at = [&](const QString& key) {
        const QString folded = key.toCaseFolded();
        for (std::size_t i = 0; i < c.keys.size() && i < c.items.size(); ++i)
            if (c.keys[i] == folded)
                return qsizetype(i);
        return qsizetype(-1);
    };
    addVariables(source, {[&](const QString& key) -> std::optional<Variant> {
                              const qsizetype i = at(key);
                              return i < 0 ? std::nullopt : std::optional<Variant>(c.items[std::size_t(i)]);
                          },
                          [&](const QString& key, const Variant& v) {
                              // Keys and items are matched by index, so items without a key are
                              // first given empty ones. With 3 items and 1 key, keys grows to 3
                              // and the new pair lands at index 3 in both.
                              c.keys.resize(c.items.size());
                              c.items.push_back(v);
                              c.keys.push_back(key.toCaseFolded());
                          },
                          [&](const QString& key) {
                              const qsizetype i = at(key);
                              // Both vectors lose the same index, or the later keys would point at
                              // the wrong items.
                              c.items.erase(c.items.begin() + i);
                              c.keys.erase(c.keys.begin() + i);
                          }});
}

// A null object or one of another kind gives an empty list. Keys that AddReportVariables put into
// a Basic collection come out folded, "QEL_Currency" as "qel_currency"; the list's own lookup
// ignores case and still finds them.
ReportParameterList keyedValues(const ObjectPtr& collection)
{
    ReportParameterList values;
    if (const auto* c = dynamic_cast<const basic::Collection*>(collection.get())) {
        for (std::size_t i = 0; i < c->items.size() && i < c->keys.size(); ++i)
            if (!c->keys[i].isEmpty())
                values.append({c->keys[i], c->items[i]});
    } else if (auto* sorted = dynamic_cast<SCollection*>(collection.get())) {
        // This kind of collection counts from 1, so the bound is inclusive.
        for (int i = 1; i <= sorted->Count(); ++i)
            values.append({sorted->keyAt(i), sorted->Item(Variant(i))});
    }
    return values;
}

}  // namespace qel::output
