// The partner of a record (a company record's settlement company or itself,
// a document's partner or company) and what the data windows show of it:
// the partner information form or the list of the partner's unfinished
// documents, as the user's options name them, else the partner balance
// window that the sales library installs.
#pragma once

#include "client/data/sdobject.h"
#include "client/windows/commands/command_window.h"

#include <functional>

namespace qel::wincmd {

// The partner ID of a record; 0 when it has none (or a field cannot be read).
int32_t partnerIdOf(const SDObjectPtr& record);

// The balance window of the window's current record (installed by the
// sales library; empty: nothing is shown).
using PartnerBalanceDialog = std::function<void(CommandWindow& window, const ds::CachePtr& record)>;
PartnerBalanceDialog& partnerBalanceDialog();

// "cmdDocShowPBalance", "cmdDocShowPDebt" and "ShowGRCompanyInfo"; true in every case.
bool runPartner(CommandWindow& w, Command command);

}  // namespace qel::wincmd
