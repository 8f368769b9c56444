/*
 * Turns the error number of a connect into a row that says how the logon goes on, by searching a
 * small fixed table. The returned reference stays valid for the whole run.
 */
#include "admin/database/logon_outcome.h"

#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/errors.h"

namespace qel::admin::logon {

namespace {

namespace err = ds::err;

constexpr Outcome kOutcomes[] = {
    {0, Step::LoggedOn, false, 0, false},
    {err::DuplicateUsers, Step::LoggedOn, false, 0, false},
    {err::DatabaseLocked, Step::LoggedOn, true, 0, false},
    {err::StructureOutOfDate, Step::Guard, false, 0, false},
    {err::BadDatabaseUserOrPassword, Step::Refused, false, admintext::InvalidLogon, false},
    {err::ClientOutOfDate, Step::Refused, false, admintext::StructureNewer, false},
    {err::OpenFailed, Step::Refused, false, 0, true},
};

// Its number is -1 rather than the one asked for, so a caller that needs the real number must keep
// it.
constexpr Outcome kOther{-1, Step::Refused, false, 0, false};

}  // namespace

const Outcome& outcomeOf(int32_t number)
{
    for (const Outcome& o : kOutcomes)
        if (o.number == number)
            return o;
    return kOther;
}

}  // namespace qel::admin::logon
