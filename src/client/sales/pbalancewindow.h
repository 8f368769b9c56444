// The partner balance window: the figures of partnerbalance.h for the
// partner of a record, computed each time the window is shown. One instance
// per data window, kept hidden between uses; its place is the user's
// setting (PBalLeft, PBalTop, in pixels).
#pragma once

#include "client/sales/partnerbalance.h"

#include <QtWidgets/QDialog>

#include <array>

class QLineEdit;

namespace qel::sales {

class PartnerBalanceWindow : public QDialog {
public:
    explicit PartnerBalanceWindow(QWidget* parent = nullptr);

    // Binds the window to the partner of the record (nothing when it has none).
    void Create(const ds::CachePtr& record);
    // Computes and shows the figures, then waits for OK.
    void showModal();
    // Computes the figures now (showModal does it; tests call it).
    void recompute();

    // The boxes in the order of BalanceFigures: invoices, payments and
    // debt in and out, balance, credit limit, unused.
    QString shown(int box) const;
    static constexpr int BoxCount = 9;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void show(const BalanceFigures& f);

    ds::CachePtr m_record;
    bool m_shownPartner = false;   // the title names the partner of the figures shown
    std::optional<Partner> m_partner;
    bool m_placed = false;
    std::array<QLineEdit*, BoxCount> m_boxes{};
};

}  // namespace qel::sales
