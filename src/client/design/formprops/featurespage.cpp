/*
 * Turns a features tree into rows of combo boxes, and turns the chosen entries back into node
 * values or features text. setItems builds a group per used section; apply, source and valueBox
 * then work from the names and keys stored on the tree items, not from pointers to nodes. A
 * section's saved filters are asked for when it is opened or clicked, and until then a filter row
 * shows its bare ID. Several signals bring their answer back in a reference argument, so their
 * receivers must be connected directly. m_changed follows the user's choices and the restore
 * buttons.
 */
#include "client/design/formprops/featurespage.h"

#include "client/design/formprops/pagecaption.h"

#include "components/dataserver/core/user_columns.h"
#include "shared/uistrings.h"
#include "shared/namecaptions.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace qel::design {

namespace {

// On a value row: section, dot and entry, as in "Head.IDGRCompany.Code", or "Head.*" for the
// section's own row.
constexpr int kKeyRole = Qt::UserRole;
// On a top-level item: the untranslated section name, since the item's text is only a caption.
constexpr int kSectionRole = Qt::UserRole + 1;
// On a top-level item: true once fillFilterLists has handled the section.
constexpr int kFilledRole = Qt::UserRole + 2;

// The section's own row, a filter row, a memo row, an entry-mode row.
enum class RowKind { Section, Filter, Memo, Mode };

QString ui(int id)
{
    return UIStrings::GetUIString(id);
}

// A kind other than "filter" or "memo", an empty one included, counts as an entry mode.
RowKind kindOf(const SectionNode& node)
{
    if (node.Kind().compare(QLatin1String("filter"), Qt::CaseInsensitive) == 0)
        return RowKind::Filter;
    if (node.Kind().compare(QLatin1String("memo"), Qt::CaseInsensitive) == 0)
        return RowKind::Memo;
    return RowKind::Mode;
}

}  // namespace

FeaturesPage::FeaturesPage(QWidget* parent)
    : QWidget(parent),
      m_tree(new QTreeWidget(this)),
      m_setForAll(new QPushButton(this)),
      m_restoreForAll(new QPushButton(this)),
      m_setDefault(new QPushButton(this)),
      m_restore(new QPushButton(this))
{
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // With this off, column 1 keeps the width of its lists and column 0 takes what is left.
    m_tree->header()->setStretchLastSection(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_tree, 0, 0, 1, 5);
    grid->addWidget(m_setForAll, 1, 0);
    grid->addWidget(m_restoreForAll, 1, 1);
    // The empty column 2 takes the spare width and so pushes the two pairs of buttons to opposite
    // edges.
    grid->setColumnStretch(2, 1);
    grid->addWidget(m_setDefault, 1, 3);
    grid->addWidget(m_restore, 1, 4);
    m_setForAll->hide();
    m_restoreForAll->hide();

    connect(m_setDefault, &QPushButton::clicked, this, [this] {
        bool cancel = true;
        Q_EMIT setDefault(source(), cancel);
    });
    connect(m_setForAll, &QPushButton::clicked, this, [this] {
        bool cancel = true;
        Q_EMIT setSCDefault(source(), cancel);
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        Q_EMIT restoreDefault();
        // Raised after the signal, because a receiver that refills the page through setItems
        // clears the flag on the way.
        m_changed = true;
    });
    connect(m_restoreForAll, &QPushButton::clicked, this, [this] {
        Q_EMIT restoreSCDefault();
        m_changed = true;
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this, &FeaturesPage::fillFilterLists);
    // A click on a section loads its filters even while it stays closed; clicks on value rows are
    // ignored.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && !item->parent())
            fillFilterLists(item);
    });
}

void FeaturesPage::setLabel(const QString& key, const QString& text)
{
    setPageCaption({{"btnsetdefault", m_setDefault},
                    {"btnsetscdefault", m_setForAll},
                    {"btnscrestore", m_restoreForAll},
                    {"btnrestore", m_restore}},
                   key, text);
}

// target stays empty when no receiver translates the name; the caption is then built from the name
// itself.
QString FeaturesPage::shown(const QString& name)
{
    QString target;
    Q_EMIT translate2QEL(name, target);
    return target.isEmpty() ? captions::fieldPathCaption(name, {}) : target;
}

// Selects the entry whose data equals the value. A value outside the choices gets an entry of its
// own, so that apply and source can write it back: a filter ID 42 shows as "42" until its list is
// loaded. An empty or invalid value without a match selects the first entry.
QComboBox* FeaturesPage::addRow(QTreeWidgetItem* section, const QString& key, const QString& caption,
                                const std::vector<Choice>& choices, const QVariant& value)
{
    auto* item = new QTreeWidgetItem(section, {caption});
    item->setToolTip(0, caption);   // the whole caption where the column cuts it
    item->setData(0, kKeyRole, key);
    auto* box = new QComboBox;
    box->setObjectName(key);
    for (const Choice& c : choices)
        box->addItem(c.caption, c.value);
    int index = box->findData(value);
    if (index < 0 && value.isValid() && !value.toString().isEmpty()) {
        box->addItem(value.toString(), value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(std::max(index, 0));
    // The tree takes ownership of the box, so m_tree->clear() deletes it too; a pointer from
    // valueBox does not outlive a refill.
    m_tree->setItemWidget(item, 1, box);
    // Connected after the index is set, so that building the row does not count as a change.
    connect(box, &QComboBox::currentIndexChanged, this, [this] { m_changed = true; });
    return box;
}

// Rebuilds the rows from the effective values; a null or empty tree leaves the page without rows.
// setDocument must come first, since m_isDocument decides a default here and rows already built do
// not follow it.
void FeaturesPage::setItems(const SectionTreePtr& items, const QString& cellFeature)
{
    m_items = items;
    m_tree->clear();
    if (!items || items->Count() == 0)
        return;
    struct Shown {
        SectionNodePtr node;
        QString caption;
    };
    std::vector<Shown> sections;
    for (const SectionNodePtr& s : items->nodes())
        if (s->Used())
            sections.push_back({s, shown(s->Key())});
    // Ordered by what the user reads; the stable sort keeps sections with equal captions in their
    // order in the features tree.
    std::stable_sort(sections.begin(), sections.end(), [](const Shown& a, const Shown& b) {
        return QString::localeAwareCompare(a.caption, b.caption) < 0;
    });
    // In these three lists the caption is for show, while the letter is the data that valueText
    // reads and the features text holds.
    const std::vector<Choice> visibility{{QString(), QString()}, {ui(174), QStringLiteral("V")}, {ui(175), QStringLiteral("H")}};
    const std::vector<Choice> memo{{QString(), QString()}, {ui(181), QStringLiteral("P")}, {ui(180), QStringLiteral("F")}};
    const std::vector<Choice> modes{{QString(), QString()},          {ui(174), QStringLiteral("V")},
                                    {ui(175), QStringLiteral("H")},  {ui(176), QStringLiteral("S")},
                                    {ui(177), QStringLiteral("E")},  {ui(178), QStringLiteral("R")},
                                    {ui(179), QStringLiteral("RS")}};
    QTreeWidgetItem* chosen = nullptr;
    for (const Shown& s : sections) {
        const QString name = s.node->Key();
        auto* group = new QTreeWidgetItem(m_tree, {s.caption});
        group->setData(0, kSectionRole, name);
        QString own = s.node->EffectiveValue().toText();
        // A section without a value shows as visible, but a user column's section in a document
        // shows as hidden. apply later writes the shown letter into the node as if it had been
        // picked.
        if (own.isEmpty())
            own = m_isDocument && ds::usercolumns::isUserColumn(name) ? QStringLiteral("H")
                                                                                         : QStringLiteral("V");
        // The section's own row: every field of it.
        addRow(group, name + QStringLiteral(".*"), shown(QStringLiteral("*")), visibility, own);
        if (s.node->hasChildren()) {
            for (const SectionNodePtr& e : s.node->Children()->nodes()) {
                if (!e->Used())
                    continue;
                const QString key = name + QLatin1Char('.') + e->Key();
                const QString caption = shown(e->Key());
                QString value = e->EffectiveValue().toText();
                switch (kindOf(*e)) {
                case RowKind::Filter:
                    // Only the blank entry 0 is offered at first; addRow adds an ID it does not
                    // find, and fillFilterLists later puts the names in. Text that is not a number
                    // becomes 0, no filter.
                    addRow(group, key, caption, {{QString(), 0}}, value.toInt());
                    break;
                case RowKind::Memo:
                    addRow(group, key, caption, memo, value);
                    break;
                default:
                    // An entry mode without a value shows as "V", whereas a memo row without one
                    // stays blank.
                    addRow(group, key, caption, modes, value.isEmpty() ? QStringLiteral("V") : value);
                    break;
                }
            }
        }
        if (!chosen && !cellFeature.isEmpty() && name.compare(cellFeature, Qt::CaseInsensitive) == 0)
            chosen = group;
    }
    m_changed = false;
    if (chosen) {
        chosen->setExpanded(true);
        m_tree->setCurrentItem(chosen);
        // Expanding may already have filled the lists through itemExpanded; the mark on the
        // section then makes this call return at once.
        fillFilterLists(chosen);
    }
}

void FeaturesPage::fillFilterLists(QTreeWidgetItem* section)
{
    if (!section || section->parent() || section->data(0, kFilledRole).toBool() || !m_items)
        return;
    // Marked before anything is asked, so a section without filters is not tried again. setItems
    // creates new items and with them clears the marks.
    section->setData(0, kFilledRole, true);
    const QString name = section->data(0, kSectionRole).toString();
    const SectionNodePtr node = m_items->find(name);
    if (!node || !node->hasChildren())
        return;
    const QString suffix = QStringLiteral(" (filter)");
    for (const SectionNodePtr& e : node->Children()->nodes()) {
        if (!e->Used() || kindOf(*e) != RowKind::Filter)
            continue;
        QComboBox* box = valueBox(name + QLatin1Char('.') + e->Key());
        if (!box)
            continue;
        QString expr = e->Key();
        // The key "IDGRCompany (filter)" is asked for as "IDGRCompany"; the box above had to be
        // found under the full key.
        if (expr.endsWith(suffix, Qt::CaseInsensitive))
            expr.chop(suffix.size());
        std::vector<std::pair<QString, int32_t>> filters;
        Q_EMIT getFilterList(expr, filters);
        if (filters.empty()) {
            // The locked box keeps its entry, so an ID it holds is still written by apply and
            // source.
            box->setEnabled(false);
            continue;
        }
        const QVariant current = box->currentData();
        // Without the blocker the rebuild would fire currentIndexChanged and mark the page as
        // changed just because a section was opened.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(QString(), 0);
        for (const auto& [filterName, id] : filters)
            box->addItem(filterName, id);
        // The earlier choice is found again by its ID, now under the filter's name; an ID not in
        // the list falls back to the blank entry.
        box->setCurrentIndex(std::max(box->findData(current), 0));
    }
}

// Returns null when no row has the key, as for an entry that is not in use and so got no row.
QComboBox* FeaturesPage::valueBox(const QString& key) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_tree->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j)
            if (group->child(j)->data(0, kKeyRole).toString().compare(key, Qt::CaseInsensitive) == 0)
                return qobject_cast<QComboBox*>(m_tree->itemWidget(group->child(j), 1));
    }
    return nullptr;
}

namespace {

// The row's value as the features text writes it ("" none).
QString valueText(QComboBox* box)
{
    if (!box)
        return QString();
    const QVariant v = box->currentData();
    // Filter rows hold an int and the others a string: 0 gives "" and 42 gives "42".
    if (v.typeId() == QMetaType::Int)
        return v.toInt() == 0 ? QString() : QString::number(v.toInt());
    return v.toString();
}

}  // namespace

void FeaturesPage::apply()
{
    if (!m_items)
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_tree->topLevelItem(i);
        const QString name = group->data(0, kSectionRole).toString();
        const SectionNodePtr section = m_items->find(name);
        if (!section)
            continue;
        for (int j = 0; j < group->childCount(); ++j) {
            const QString key = group->child(j)->data(0, kKeyRole).toString();
            const QString value = valueText(qobject_cast<QComboBox*>(m_tree->itemWidget(group->child(j), 1)));
            // Cuts off the section name and its dot: with "Head", mid(5) turns
            // "Head.IDGRCompany.Code" into "IDGRCompany.Code", so dots inside the entry's key
            // survive.
            const QString rest = key.mid(name.size() + 1);
            // The "*" row belongs to the section node itself, the others to its children; a blank
            // choice stores an empty Variant, not empty text.
            if (rest == QLatin1String("*"))
                section->setValue(value.isEmpty() ? Variant() : Variant(value));
            else if (const SectionNodePtr entry = section->Children()->find(rest))
                entry->setValue(value.isEmpty() ? Variant() : Variant(value));
        }
    }
}

// Reads the rows alone and leaves the nodes untouched, so the default buttons can hand over
// choices that apply has not written. Sections come in caption order, and blank rows are left out
// while the heading stays. A visible section Head with a hidden field Code gives "[Head]", "*=V"
// and "Code=H", each ended by CR LF.
QString FeaturesPage::source() const
{
    QString out;
    const QString crlf = QStringLiteral("\r\n");
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_tree->topLevelItem(i);
        const QString name = group->data(0, kSectionRole).toString();
        out += QLatin1Char('[') + name + QLatin1Char(']') + crlf;
        for (int j = 0; j < group->childCount(); ++j) {
            const QString key = group->child(j)->data(0, kKeyRole).toString();
            const QString value = valueText(qobject_cast<QComboBox*>(m_tree->itemWidget(group->child(j), 1)));
            if (value.isEmpty())
                continue;
            out += key.mid(name.size() + 1) + QLatin1Char('=') + value + crlf;
        }
    }
    return out;
}

void FeaturesPage::setSetDefaultEnabled(bool on)
{
    m_setDefault->setEnabled(on);
}

void FeaturesPage::setRestoreEnabled(bool on)
{
    m_restore->setEnabled(on);
}

void FeaturesPage::setForAllVisible(bool on)
{
    m_setForAll->setVisible(on);
    m_restoreForAll->setVisible(on);
}

// Overrides what setSetDefaultEnabled and setRestoreEnabled did before; the later call wins.
void FeaturesPage::setButtonsEnabled(bool on)
{
    for (QPushButton* b : {m_setDefault, m_restore, m_setForAll, m_restoreForAll})
        b->setEnabled(on);
}

}  // namespace qel::design
