// The named method "AggregateRecords": several records of a register merged
// into one. The parameters name the records that go ("ID": entries 1..n, or
// one value), the record they are merged into ("TargetID") and whether they
// are deleted afterwards ("Delete"). The server refuses a user without the
// delete or the change right on the type and the suite's own records (QELIndex "QEL..."); the merge of each record
// is the one the program installed (record_merge.h), all of one call in one
// transaction level: when one record fails, none is merged. The answer is
// True when every record was merged; else False with the reason in
// "ErrText", in the user's language.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/access/merge_rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/record_merge.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qel::ds {

namespace {

// The records to merge, in the order given; the target and 0 left out.
std::vector<int32_t> sourcesOf(IQELParamsImpl& p, int32_t target)
{
    std::vector<int32_t> ids;
    auto add = [&](const Variant& v) {
        const int32_t id = v.toLongOr(0);
        if (id != 0 && id != target && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    if (const ParamsPtr list = p.child(QStringLiteral("ID")); list && !list->items().empty()) {
        for (const ParamsPtr& item : list->items())
            add(item->Value());
    } else {
        add(p.Item(QStringLiteral("ID")));
    }
    return ids;
}

}  // namespace

Variant QELObjCache::methodAggregateRecords(IQELParamsImpl* p)
{
    const std::shared_ptr<Session> session = this->session();
    if (!session)
        fail(err::NotConnected);
    if (!p)
        fail(err::BadArgument, QStringLiteral("AggregateRecords without parameters"));
    Session& s = *session;
    const QString type = TypeName();
    auto refuse = [&](MergeRefusal why, const QString& what) {
        p->setItem(QStringLiteral("ErrText"), Variant(mergeRefusalText(s.language, why, what)));
        return Variant(false);
    };
    const RecordMerge& merge = recordMerge();
    if (!merge)
        return refuse(MergeRefusal::NotAvailable, QString());
    // The sources go and every reference to them changes: the user deletes
    // and changes records of the register.
    std::optional<TypeAccess> access;
    try {
        access.emplace(s, type, right::Delete);
    } catch (const Error& e) {
        if (e.number() != err::PermissionDenied)
            throw;
        return refuse(MergeRefusal::NoDeleteRight, type);
    }
    try {
        [[maybe_unused]] const TypeAccess changing(s, type, right::Change);
    } catch (const Error& e) {
        if (e.number() != err::PermissionDenied)
            throw;
        return refuse(MergeRefusal::NoChangeRight, type);
    }
    const int32_t target = p->Item(QStringLiteral("TargetID")).toLongOr(0);
    const std::vector<int32_t> sources = sourcesOf(*p, target);
    for (int32_t id : sources)
        if (const std::optional<QString> code = mergeops::systemRecord(s, access->table(), id))
            return refuse(MergeRefusal::SystemRecord, *code);
    p->setItem(QStringLiteral("ErrText"), Variant(QString()));
    const ObjectPtr self = shared_from_this();
    const ObjectPtr params = p->shared_from_this();
    TxLevel tx(s);
    for (int32_t id : sources)
        if (!merge(self, id, params))
            return false;   // the level is rolled back: no record is merged
    tx.commit();
    return true;
}

void moveReferences(const ObjectPtr& cache, int32_t source, int32_t target)
{
    const auto records = std::dynamic_pointer_cast<QELObjCache>(cache);
    if (!records)
        fail(err::BadArgument, QStringLiteral("moveReferences without a record cache"));
    const std::shared_ptr<QELConnect> connection = records->Connection();
    const std::shared_ptr<Session> session = connection ? connection->session() : nullptr;
    if (!session)
        fail(err::NotConnected);
    mergeops::moveReferences(*session, records->TypeName(), source, target);
}

}  // namespace qel::ds
