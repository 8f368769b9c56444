/*
 * Works out which object type a layout item's link leads to and which form kinds suit it, from the
 * arguments alone. Link field types are judged first, by their path, and return inside their own
 * branch. The remaining items fall through to the tests on the property group. The plan starts
 * without a target and is returned as filled so far, so an early return with nothing set means
 * that no target was found.
 */
#include "client/design/propbrowser/linktarget.h"

#include "client/design/propbrowser/proptable.h"

#include <QtCore/QStringList>

namespace qel::design {

namespace {

constexpr int32_t kPageGroup = 4;
constexpr int32_t kListWindowGroup = 64;

// The report types a page of a statement, list, budget or report type links to.
struct ReportOf {
    const char* master;
    const char* report;
};
constexpr ReportOf kReports[] = {
    {"BQStatement", "BPStatement"}, {"BQList", "BPBooking"},   {"BQBudget", "BPBudget"},
    {"WQStatement", "WPStatement"}, {"WQList", "WQReport"},
};

}  // namespace

LinkPlan planLink(int32_t group, int32_t itemType, const QString& expr, const QString& listShow,
                  const QString& masterType)
{
    using S = LinkPlan::Source;
    LinkPlan plan;
    const bool linkType = itemType == itemtype::Link || itemType == itemtype::CsvList
                          || itemType == itemtype::LinkCombo || itemType == itemtype::MultiLink
                          || itemType == itemtype::NNLink;
    if (linkType) {
        QString path = itemType == itemtype::CsvList ? listShow : expr;
        QString show;
        // With Expr "Customer" and ListShow "Partner.Name" the path becomes ListShow, and the plan
        // ends as TypeName "Partner".
        if (itemType == itemtype::LinkCombo && !path.contains(QLatin1Char('.'))) {
            show = listShow;
            if (!show.isEmpty())
                path = show;
        }
        if (path.startsWith(QLatin1Char('@'))) {
            // "@Type#...": the named type.
            const QStringList parts = path.mid(1).split(QLatin1Char('#'));
            // "@Order" alone splits into one part, so the plan stays without a target.
            if (parts.size() >= 2 && !parts.front().isEmpty()) {
                plan.source = S::TypeName;
                plan.text = parts.front();
            }
            return plan;
        }
        const int point = path.lastIndexOf(QLatin1Char('.'));
        if (group == kPageGroup) {
            // A page's path names the linked object itself.
            plan.noLists = true;
            plan.source = path.isEmpty() ? S::Master : S::Path;
            plan.text = path;
            return plan;
        }
        if (point < 0)
            return plan;
        // The part after the last dot is cut off: "Order.Customer.Name" gives "Order.Customer",
        // which is then followed from the master object unless it came from ListShow.
        plan.text = path.left(point);
        plan.source = !show.isEmpty() || itemType == itemtype::CsvList ? S::TypeName : S::Path;
        return plan;
    }
    if (group == kListWindowGroup) {
        plan.noLists = true;
        plan.source = S::Master;
        return plan;
    }
    if (group == kPageGroup) {
        for (const ReportOf& r : kReports)
            if (masterType == QLatin1String(r.master)) {
                plan.noLists = true;
                plan.repOnly = true;
                plan.source = S::FirstServer;
                plan.text = QLatin1String(r.report);
            }
    }
    return plan;
}

}  // namespace qel::design
