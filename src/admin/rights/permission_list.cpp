/*
 * Shows up to 32 rights as rows with grant, deny and active boxes and keeps the three sets behind
 * them. setAccessMask() makes a row for each bit of the mask; m_rows is indexed by bit position,
 * with index 0 for the row of the empty list. Values go from m_sets through apply() to the rows,
 * and a click comes back through PermissionRow::changed to rowChanged(), which updates m_sets and
 * passes the signal on. The list's setters emit no changed signal themselves.
 */
#include "admin/rights/permission_list.h"

#include "admin/rights/permission_bits.h"
#include "admin/shell/admin_texts.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

namespace {

constexpr int kGrant = 0;
constexpr int kDeny = 1;
constexpr int kActive = 2;
constexpr int kTemplateRow = 0;

// The caption of the empty list's row.
constexpr int kPermissionText = 1003;

}  // namespace

// --- one row --------------------------------------------------------------------------------------------

PermissionRow::PermissionRow(QWidget* parent) : QWidget(parent)
{
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblName"));
    m_grant = new QCheckBox(this);
    m_grant->setObjectName(QStringLiteral("chkGrant"));
    m_deny = new QCheckBox(this);
    m_deny->setObjectName(QStringLiteral("chkDeny"));
    m_active = new QCheckBox(this);
    m_active->setObjectName(QStringLiteral("chkActive"));
    // The Active column shows what is in force; the user does not set it.
    m_active->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_active->setFocusPolicy(Qt::NoFocus);
    // Should a click still get through, it is undone. setChecked() does not emit clicked, so this
    // does not call itself.
    connect(m_active, &QCheckBox::clicked, this, [this](bool on) { m_active->setChecked(!on); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 1);
    for (QCheckBox* b : {m_grant, m_deny, m_active})
        layout->addWidget(b, 0, Qt::AlignCenter);
    connect(m_grant, &QCheckBox::clicked, this, [this] { clicked(m_grant, m_deny); });
    connect(m_deny, &QCheckBox::clicked, this, [this] { clicked(m_deny, m_grant); });
}

QString PermissionRow::caption() const
{
    return m_label->text();
}

void PermissionRow::setCaption(const QString& text)
{
    m_label->setText(text);
}

bool PermissionRow::granted() const
{
    return m_grant->isChecked();
}

bool PermissionRow::denied() const
{
    return m_deny->isChecked();
}

bool PermissionRow::active() const
{
    return m_active->isChecked();
}

// Sets this box alone: a stored set that both grants and denies a right is shown as it is, with
// both boxes checked.
void PermissionRow::setGranted(bool on)
{
    m_guard = true;
    m_grant->setChecked(on);
    m_guard = false;
}

void PermissionRow::setDenied(bool on)
{
    m_guard = true;
    m_deny->setChecked(on);
    m_guard = false;
}

void PermissionRow::setActive(bool on)
{
    m_active->setChecked(on);
}

void PermissionRow::setShown(bool grant, bool deny, bool active)
{
    m_grant->setVisible(grant);
    m_deny->setVisible(deny);
    m_active->setVisible(active);
}

void PermissionRow::setColumnWidth(int width)
{
    for (QCheckBox* b : {m_grant, m_deny, m_active})
        b->setFixedWidth(width);
}

// The twin is cleared before changed goes out, so the listener reads the final pair: with Deny
// checked, a click on Grant gives granted, not denied, and one signal. Unchecking a box leaves the
// twin alone, so both may be off.
void PermissionRow::clicked(QCheckBox* box, QCheckBox* twin)
{
    if (m_guard)
        return;
    m_guard = true;
    // Granted and denied at once is not a choice the user makes.
    if (box->isChecked())
        twin->setChecked(false);
    Q_EMIT changed();
    m_guard = false;
}

// --- the list -------------------------------------------------------------------------------------------

PermissionList::PermissionList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlURights"));
    auto* titles = new QHBoxLayout;
    titles->addStretch(1);
    for (QLabel*& t : m_titles) {
        t = new QLabel(this);
        t->setAlignment(Qt::AlignCenter);
        titles->addWidget(t);
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_body = new QWidget(m_scroll);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setSpacing(2);
    m_rows[kTemplateRow] = new PermissionRow(m_body);
    m_rows[kTemplateRow]->setObjectName(QStringLiteral("ctlRight0"));
    m_rows[kTemplateRow]->setCaption(adminText(kPermissionText));
    m_rows[kTemplateRow]->setEnabled(false);
    m_bodyLayout->addWidget(m_rows[kTemplateRow]);
    m_bodyLayout->addStretch(1);
    m_scroll->setWidget(m_body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // layoutColumns() finds the titles as item 0 of this layout, so they must be added first. It
    // also uses the scroll area and the layout itself, hence its call at the very end.
    layout->addLayout(titles);
    layout->addWidget(m_scroll, 1);
    layoutColumns();
}

int PermissionList::rowCount() const
{
    int n = 0;
    for (int i = 1; i <= 32; ++i)
        n += m_rows[std::size_t(i)] ? 1 : 0;
    return n;
}

// Rebuilds the rows only when the mask changes. Mask 22 gives rows for positions 2, 3 and 5 at
// places 1, 2 and 3, ahead of the stretch that keeps them at the top. New rows start with their
// boxes enabled, so setRowsEnabled(false) has to be repeated after a change of mask.
void PermissionList::setAccessMask(uint32_t mask)
{
    if (mask != m_mask) {
        for (int i = 1; i <= 32; ++i) {
            delete m_rows[std::size_t(i)];
            m_rows[std::size_t(i)] = nullptr;
        }
        int place = 1;   // after the template row
        for (int n : bits::positionsOf(mask)) {
            auto* r = new PermissionRow(m_body);
            r->setObjectName(QStringLiteral("ctlRight%1").arg(n));
            r->setCaption(m_names[std::size_t(n)]);
            m_rows[std::size_t(n)] = r;
            m_bodyLayout->insertWidget(place++, r);
            // A row made while the list is shown is shown too.
            r->show();
            connect(r, &PermissionRow::changed, this, [this, n] { rowChanged(n); });
        }
        m_mask = mask;
        // The sets outlive the rows, so the new boxes are filled from them. A grant set of 6 under
        // mask 2 checks one row and keeps bit 4 for a later mask that has it.
        for (int c = kGrant; c <= kActive; ++c)
            apply(c);
    }
    m_rows[kTemplateRow]->setVisible(m_mask == 0);
    layoutColumns();
    m_scroll->ensureVisible(0, 0);
}

// The name is kept even when the bit has no row, for setAccessMask() to use later. 16 names
// position 5; 0 gives position 0 and so changes the caption of the empty list's row.
void PermissionList::setRightName(uint32_t bit, const QString& name)
{
    const int n = bits::highestBit(bit);
    m_names[std::size_t(n)] = name;
    if (PermissionRow* r = m_rows[std::size_t(n)])
        r->setCaption(name);
}

void PermissionList::apply(int column)
{
    for (int n = 1; n <= 32; ++n)
        if (PermissionRow* r = m_rows[std::size_t(n)]) {
            const bool on = (bits::bitValue(n) & m_sets[std::size_t(column)]) != 0;
            if (column == kGrant)
                r->setGranted(on);
            else if (column == kDeny)
                r->setDenied(on);
            else
                r->setActive(on);
        }
}

void PermissionList::setGranted(uint32_t set)
{
    m_sets[kGrant] = set;
    apply(kGrant);
}

void PermissionList::setDenied(uint32_t set)
{
    m_sets[kDeny] = set;
    apply(kDeny);
}

void PermissionList::setActive(uint32_t set)
{
    m_sets[kActive] = set;
    apply(kActive);
}

void PermissionList::setShown(bool grant, bool deny, bool active)
{
    m_shown = {grant, deny, active};
    layoutColumns();
}

void PermissionList::setColumnTitles(const QString& grant, const QString& deny, const QString& active)
{
    m_titles[kGrant]->setText(grant);
    m_titles[kDeny]->setText(deny);
    m_titles[kActive]->setText(active);
    layoutColumns();
}

void PermissionList::setRowsEnabled(bool on)
{
    for (int n = 1; n <= 32; ++n)
        if (PermissionRow* r = m_rows[std::size_t(n)]) {
            r->grantBox()->setEnabled(on);
            r->denyBox()->setEnabled(on);
        }
}

// Both sets are renewed because one click can change both boxes. Only the row's own bit moves: for
// position 3, worth 4, a grant set of 18 becomes 22 when granted and 18 again when not.
void PermissionList::rowChanged(int position)
{
    const PermissionRow* r = m_rows[std::size_t(position)];
    const uint32_t b = bits::bitValue(position);
    m_sets[kGrant] = r->granted() ? (m_sets[kGrant] | b) : (m_sets[kGrant] & ~b);
    m_sets[kDeny] = r->denied() ? (m_sets[kDeny] | b) : (m_sets[kDeny] & ~b);
    Q_EMIT changed();
}

// Runs after a change of titles, shown columns or mask, since new rows know neither the width nor
// which columns to show. Hidden titles count for the width too: with a box of 13 pixels and a
// widest title of 40, each column gets 48.
void PermissionList::layoutColumns()
{
    // Every box column is as wide as the widest title, and at least a box.
    int width = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
    for (QLabel* t : m_titles)
        width = std::max(width, t->fontMetrics().horizontalAdvance(t->text()) + 8);
    for (int c = kGrant; c <= kActive; ++c) {
        m_titles[c]->setFixedWidth(width);
        m_titles[c]->setVisible(m_shown[std::size_t(c)]);
    }
    // The titles stand over the boxes: the scroll bar's room on their right.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * m_scroll->frameWidth()
                          + m_bodyLayout->contentsMargins().right();
    if (auto* titles = qobject_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout()))
        titles->setContentsMargins(0, 0, scrollBar, 0);
    for (PermissionRow* r : m_rows)
        if (r) {
            r->setColumnWidth(width);
            r->setShown(m_shown[kGrant], m_shown[kDeny], m_shown[kActive]);
        }
}

}  // namespace qel::admin
