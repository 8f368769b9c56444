// Where the link editor finds the forms a layout item's link may open: from
// the item's field type and data path, the property group and the master
// object's type, which object type the link leads to, and which form kinds
// make sense there.
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace qel::design {

struct LinkPlan {
    enum class Source {
        None,         // no target: only the kind list is offered
        Master,       // the master object's own type
        Path,         // the type a link path of the master object reaches (text)
        TypeName,     // the type named as it stands (text), on the bound object's server
        FirstServer,  // the type named as it stands (text), on the first server
    };
    Source source = Source::None;
    QString text;
    bool noLists = false;   // no "List" kind
    bool repOnly = false;   // reports only
    bool operator==(const LinkPlan&) const = default;
};

// group: the property group; itemType: the item's field type code ("Type");
// expr and listShow: its "Expr" and "ListShow"; masterType: the object type
// of the group's master object.
LinkPlan planLink(int32_t group, int32_t itemType, const QString& expr, const QString& listShow,
                  const QString& masterType);

}  // namespace qel::design
