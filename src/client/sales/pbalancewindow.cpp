/*
 * Shows a partner's balance figures in read-only boxes of a dialog. Create binds a record and must
 * come before showModal, which places the window on first use, has recompute run the query and
 * then blocks in exec. The box index is the shared key: the constructor files each line edit under
 * it in m_boxes, and show and shown find the boxes by it. m_shownPartner tells the language
 * handler whether the title belongs to a partner or is the general caption. hideEvent stores the
 * position that a later window reads.
 */
#include "client/sales/pbalancewindow.h"

#include "client/data/datahooks.h"
#include "client/sales/salesamounts.h"
#include "client/sales/salestexts.h"
#include "components/dataserver/server/connection.h"
#include "shared/languagenotice.h"
#include "shared/regional.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <vector>

namespace qel::sales {

namespace {

// The wait message of the status bar while the figures are computed.
class Waiting {
public:
    Waiting()
    {
        if (const auto& hook = dataHooks().waitMessage)
            hook(uiText(salestext::Calculating), 11);
    }
    // Also runs when the query throws, since recompute holds the object inside its try block, so
    // the message does not stay behind.
    ~Waiting()
    {
        if (const auto& hook = dataHooks().waitMessage)
            hook(QString(), 11);
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

}  // namespace

PartnerBalanceWindow::PartnerBalanceWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPBalance"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* sides = new QHBoxLayout;
    const auto box = [this](QWidget* parent, int index) {
        auto* b = new QLineEdit(parent);
        b->setReadOnly(true);
        b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        b->setMinimumWidth(90);
        m_boxes[std::size_t(index)] = b;
        return b;
    };
    // Every text with its id, shown now and again after a switch of the language.
    std::vector<std::pair<QWidget*, int>> texts;
    const auto label = [&](int text, QWidget* parent) {
        auto* l = new QLabel(parent);
        texts.emplace_back(l, text);
        return l;
    };
    // Fills three consecutive boxes from first: Sales takes 0 to 2, Purchase 3 to 5, in the order
    // invoices, payments, debt.
    const auto frame = [&](int caption, int first) {
        auto* f = new QGroupBox(this);
        texts.emplace_back(f, caption);
        auto* grid = new QGridLayout(f);
        const int labels[] = {salestext::Invoices, salestext::Payments, salestext::Debt};
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(label(labels[i], f), i, 0);
            grid->addWidget(box(f, first + i), i, 1);
        }
        return f;
    };
    sides->addWidget(frame(salestext::Sales, 0));
    sides->addWidget(frame(salestext::Purchase, 3));
    outer->addLayout(sides);
    auto* limits = new QGroupBox(this);
    texts.emplace_back(limits, salestext::Limits);
    auto* grid = new QGridLayout(limits);
    // These boxes are not laid out in index order: credit limit is 7, unused 8 and balance 6,
    // which sits in the right-hand columns.
    grid->addWidget(label(salestext::CreditLimit, limits), 0, 0);
    grid->addWidget(box(limits, 7), 0, 1);
    grid->addWidget(label(salestext::Unused, limits), 1, 0);
    grid->addWidget(box(limits, 8), 1, 1);
    grid->addWidget(label(salestext::Balance, limits), 0, 2);
    grid->addWidget(box(limits, 6), 0, 3);
    outer->addWidget(limits);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(this);
    texts.emplace_back(ok, salestext::Ok);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    buttons->addStretch();
    buttons->addWidget(ok);
    outer->addLayout(buttons);
    // texts is captured by value because the local vector ends with the constructor, while the
    // handler runs again later. The widgets it points to are children of this dialog.
    LanguageNotice::showAndFollow(this, [this, texts] {
        // The title names the partner once the figures are shown.
        if (!m_shownPartner)
            setWindowTitle(uiText(salestext::BalanceCaption));
        for (const auto& [widget, text] : texts) {
            if (auto* l = qobject_cast<QLabel*>(widget))
                l->setText(uiText(text));
            else if (auto* g = qobject_cast<QGroupBox*>(widget))
                g->setTitle(uiText(text));
            else if (auto* b = qobject_cast<QPushButton*>(widget))
                b->setText(uiText(text));
        }
    });
}

void PartnerBalanceWindow::Create(const ds::CachePtr& record)
{
    m_record = record;
    // Cleared first, so a throw in partnerOf leaves no partner rather than the one bound before.
    m_partner.reset();
    try {
        m_partner = partnerOf(record);
    } catch (...) {
        // A record whose partner cannot be read shows nothing new.
        reportIgnoredError();
    }
}

// This overload hides QWidget::show() for callers of this class; exec() makes the window visible.
void PartnerBalanceWindow::show(const BalanceFigures& f)
{
    // The order here must match the indexes given out in the constructor, for example debtOut at 5
    // and balance at 6.
    const Currency values[BoxCount] = {f.invoicesIn, f.paidIn,  f.debtIn,     f.invoicesOut, f.paidOut,
                                       f.debtOut,    f.balance, f.creditLimit, f.unused};
    for (int i = 0; i < BoxCount; ++i)
        m_boxes[std::size_t(i)]->setText(regional::amountText(values[i]));
}

void PartnerBalanceWindow::recompute()
{
    const std::shared_ptr<ds::QELConnect> c = m_record ? m_record->Connection() : nullptr;
    if (!m_partner || !c)
        return;
    setWindowTitle(uiText(salestext::Calculating));
    // Zeros replace the last partner's figures before the query starts, so those cannot be taken
    // for the new one's.
    show(BalanceFigures{});
    try {
        Waiting wait;
        show(partnerBalance(*c, *m_partner));
        setWindowTitle(m_partner->name);
        m_shownPartner = true;
    } catch (...) {
        // A failing query leaves the zeros and the window's own caption.
        reportIgnoredError();
        m_shownPartner = false;
        setWindowTitle(uiText(salestext::BalanceCaption));
    }
}

QString PartnerBalanceWindow::shown(int box) const
{
    return m_boxes[std::size_t(box)]->text();
}

void PartnerBalanceWindow::showModal()
{
    // Only the first showing restores the stored place; later ones leave the window where it was.
    // Both coordinates must be readable, else neither is used.
    if (!m_placed) {
        m_placed = true;
        adjustSize();
        QELSettings& settings = QELSettings::instance();
        bool okLeft = false, okTop = false;
        const int left = settings.Value(QStringLiteral("PBalLeft"), Variant()).toInt(&okLeft);
        const int top = settings.Value(QStringLiteral("PBalTop"), Variant()).toInt(&okTop);
        if (okLeft && okTop)
            screenplace::moveTo(this, QPoint(left, top));
    }
    recompute();
    exec();
}

void PartnerBalanceWindow::hideEvent(QHideEvent* event)
{
    // Every closing keeps the place for the next window.
    try {
        // Hiding is the common end of OK, Escape and the close button, so storing here covers all
        // three. An exception must not pass through Qt's event handling, hence the catch.
        QELSettings::instance().setValue(QStringLiteral("PBalLeft"), Variant::fromLong(frameGeometry().left()));
        QELSettings::instance().setValue(QStringLiteral("PBalTop"), Variant::fromLong(frameGeometry().top()));
    } catch (...) {
        reportIgnoredError();
    }
    QDialog::hideEvent(event);
}

}  // namespace qel::sales
