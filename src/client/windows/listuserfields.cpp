/*
 * Appends columns for user-defined fields to a list's layout. It takes the table's fields and the
 * connection's settings from the source's record cache, has the sheet reader build the field list,
 * and stores the extended cell array back in the layout.
 */
#include "client/windows/listuserfields.h"

#include "client/sheet/userfields.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/server.h"

namespace qel::window {

void addListUserFields(layout::DSInfo& layout, const SDObjectPtr& source)
{
    const ds::CachePtr rows = source ? source->Data() : nullptr;
    if (!rows)
        return;
    const std::shared_ptr<ds::QELServ> server = rows->Server();
    // Without a server, or without the design right, calculated and link fields are left out.
    const bool calcAndLinks = server && server->GetProp(ds::serverprop::MayDesign).isTrue();
    const QString table = rows->TypeName();
    const std::vector<sheet::TableField> fields = sheet::tableFieldsOf(rows);
    const sheet::SettingReader settings = sheet::settingsOf(rows->Connection());
    const sheet::UserFieldList list = sheet::readUserFields(calcAndLinks, table, table, QString(), fields, settings);
    // With no user fields the cell array is not replaced.
    if (list.empty())
        return;
    layout.setCellArray(sheet::addColumnCells(layout.cellArray(), list, table, QString(), sheet::isDocumentSource(rows),
                                              sheet::typeIn(fields), settings, sheet::UserCells::List));
}

}  // namespace qel::window
