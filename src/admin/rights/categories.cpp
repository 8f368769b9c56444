/*
 * Finds a category by its key and decides which category an object type is offered under.
 */
#include "admin/rights/categories.h"

#include <algorithm>
#include <cctype>

namespace qel::admin {

namespace {
bool sameKey(std::string_view a, std::string_view b)
{
    // The sizes are compared first because equal() would read past a shorter b. The casts keep
    // negative char values away from toupper, which does not take them.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}
}  // namespace

const RightsCategory* categoryOf(std::string_view key)
{
    for (const RightsCategory& c : rightcat::kCategories)
        if (sameKey(c.key, key))
            return &c;
    return nullptr;
}

// The first test that fits wins: a system type that is also a document goes to XTABLES or nowhere,
// never to DOCUMENT.
std::string_view categoryOfType(std::string_view name, const TypeFlags& flags)
{
    // The shared parts of documents and vouchers are rights of their kinds.
    if (name == "WDocument" || name == "CADocument" || name == "VDVoucher")
        return {};
    if (flags.system)
        return flags.canAdminister ? std::string_view("XTABLES") : std::string_view();
    if (flags.document)
        return "DOCUMENT";
    if (flags.report)
        return "REPORT";
    if (name == "WRPerson" || name == "GRArtCompletion" || flags.registerTable)
        return "REGISTER";
    if (flags.canAdminister)
        return "XTABLES";
    return {};
}

}  // namespace qel::admin
