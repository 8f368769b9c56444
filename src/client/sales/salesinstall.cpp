/*
 * Registers callbacks instead of building windows, so the balance window is made only at the first
 * command that needs it.
 */
#include "client/sales/salesinstall.h"

#include "client/sales/pbalancewindow.h"
#include "client/sales/salesdialog.h"
#include "client/windows/commands/partner.h"
#include "shared/uiglobal.h"

#include <QtCore/QPointer>

namespace qel::sales {

void installSales()
{
    installSalesDialog();
    wincmd::partnerBalanceDialog() = [](wincmd::CommandWindow&, const ds::CachePtr& record) {
        // One window, kept hidden between uses, so its place stays.
        static QPointer<PartnerBalanceWindow> window;
        // QPointer turns null once the window is deleted, and the next command then builds
        // another.
        if (!window)
            window = new PartnerBalanceWindow(UIGlobal::mainWindow());
        window->Create(record);
        window->showModal();
    };
}

}  // namespace qel::sales
