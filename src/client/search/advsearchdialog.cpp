#include "client/search/advsearchdialog.h"

#include "client/data/datamap.h"
#include "client/document/dochooks.h"
#include "client/grid/advsearch.h"
#include "client/search/advsearchtexts.h"
#include "client/search/hitsview.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/closekey.h"
#include "shared/languagenotice.h"
#include "shared/msgbox.h"
#include "shared/placesetting.h"
#include "shared/plugman.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <limits>

namespace qel::search {

namespace {

const QString AsLeftKey = QStringLiteral("ASLeft");
const QString AsTopKey = QStringLiteral("ASTop");
const QString AsWidthKey = QStringLiteral("ASWidth");
const QString AsHeightKey = QStringLiteral("ASHeight");
// The design size and the least size of the simple mode, in twips.
constexpr int AsDesignWidthTwips = 5895;
constexpr int AsDesignHeightTwips = 4905;
constexpr int AsMinWidthTwips = 6000;
constexpr int AsMinHeightTwips = 3015;
constexpr int AsTextBoxTwips = 2160;   // the least width of a search text

// A stored place or size in twips, as the settings keep it (a 16-bit number).

// The items of a list sorted by their texts (the lists of the dialog are sorted).
void fillSorted(QComboBox* list, std::vector<std::pair<QString, QVariant>> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& [text, data] : items)
        list->addItem(text, data);
}

// Enabled or not; a disabled list keeps its contents.
void enable(QWidget* w, bool on)
{
    w->setEnabled(on);
}

QPointer<AdvSearchDialog>& keptDialog()
{
    static QPointer<AdvSearchDialog> dialog;
    return dialog;
}

// The mouse pointer shows the hourglass while it lives.
struct WaitPointer {
    WaitPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QGuiApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

}  // namespace

AdvSearchDialog::AdvSearchDialog(QWidget* parent) : QDialog(parent)
{
    installCloseKey(this);
    m_bug.Register(QStringLiteral("frmAdvSearch"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    buildControls();
    // The program keeps the dialog: its texts follow a switch of the language.
    LanguageNotice::showAndFollow(this, [this] { applyTexts(); });
    m_records->setText(QLatin1String(DefaultRecordsMax));
    applyVisibility();
    fieldsEnable();
    placeFromSettings();
}

AdvSearchDialog::~AdvSearchDialog()
{
    m_hits->close();
}

// --- the controls ---------------------------------------------------------------------------------------------------

void AdvSearchDialog::buildControls()
{
    auto* main = new QVBoxLayout(this);

    m_groupRow = new QWidget(this);
    auto* groupLine = new QHBoxLayout(m_groupRow);
    groupLine->setContentsMargins(0, 0, 0, 0);
    m_groupLabel = new QLabel(m_groupRow);
    m_group = new QComboBox(m_groupRow);
    m_group->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_groupLabel->setBuddy(m_group);
    m_registerLabel = new QLabel(m_groupRow);
    m_register = new QComboBox(m_groupRow);
    m_registerLabel->setBuddy(m_register);
    groupLine->addWidget(m_groupLabel);
    groupLine->addWidget(m_group);
    groupLine->addStretch(1);
    groupLine->addWidget(m_registerLabel);
    groupLine->addWidget(m_register);
    main->addWidget(m_groupRow);

    m_criteria = new QGridLayout;
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    m_criteria->setVerticalSpacing(spacing >= 0 ? spacing : 6);
    for (int r = 0; r < CriterionRows; ++r) {
        Row& row = m_rows[r];
        row.connector = new QComboBox(this);
        row.field = new QComboBox(this);
        row.condition = new QComboBox(this);
        row.text = new QLineEdit(this);
        for (QComboBox* list : {row.connector, row.field, row.condition})
            list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row.text->setMinimumWidth(AsTextBoxTwips / TwipsPerPixel);
        row.text->installEventFilter(this);
        m_criteria->addWidget(row.connector, r, 0);
        m_criteria->addWidget(row.field, r, 1);
        m_criteria->addWidget(row.condition, r, 2);
        m_criteria->addWidget(row.text, r, 3);
        connect(row.text, &QLineEdit::textChanged, this, [this] {
            Proc p(m_bug, QStringLiteral("frmAdvSearch.txSearch_Change"), Proc::LocalTop);
            p.run([&] {
                fieldsEnable();
                if (m_search->isEnabled()) {
                    m_select->setDefault(false);
                    m_search->setDefault(true);
                }
            });
        });
        connect(row.field, qOverload<int>(&QComboBox::activated), this, [this] {
            Proc p(m_bug, QStringLiteral("frmAdvSearch.cmbField_Click"), Proc::LocalTop);
            p.run([&] { fieldsEnable(); });
        });
        connect(row.connector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            Proc p(m_bug, QStringLiteral("frmAdvSearch.cmbAndOr_Click"), Proc::LocalTop);
            p.run([&] { fieldsEnable(); });
        });
    }
    // The first row has no connector; its room indents the first row in detailed mode.
    m_rows[0].connector->hide();
    m_criteria->setColumnStretch(3, 1);
    main->addLayout(m_criteria);

    auto* recordsLine = new QHBoxLayout;
    m_recordsLabel = new QLabel(this);
    m_records = new QLineEdit(this);
    m_records->setMaxLength(7);
    m_records->setFixedWidth(m_records->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    m_recordsLabel->setBuddy(m_records);
    m_search = new QPushButton(this);
    recordsLine->addWidget(m_recordsLabel);
    recordsLine->addWidget(m_records);
    recordsLine->addStretch(1);
    recordsLine->addWidget(m_search);
    main->addLayout(recordsLine);

    m_hits = new HitsView(this);
    m_hits->installEventFilter(this);
    main->addWidget(m_hits, 1);

    auto* buttons = new QHBoxLayout;
    m_mode = new QPushButton(this);
    m_select = new QPushButton(this);
    m_cancel = new QPushButton(this);
    buttons->addWidget(m_mode);
    buttons->addStretch(1);
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    main->addLayout(buttons);
    for (QPushButton* b : {m_search, m_mode, m_select, m_cancel})
        b->setAutoDefault(false);

    connect(m_register, qOverload<int>(&QComboBox::activated), this, [this](int index) { chooseRegister(index); });
    connect(m_search, &QPushButton::clicked, this, [this] { search(); });
    connect(m_select, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_mode, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("frmAdvSearch.cmdSimple_Click"), Proc::LocalTop);
        p.run([&] { switchMode(); });
    });
    connect(m_hits, &HitsView::chosen, this, [this] {
        if (m_select->isEnabled())
            accept();
    });
}

void AdvSearchDialog::applyTexts()
{
    m_groupLabel->setText(UIStrings::GetUIString(advtext::Group));
    m_registerLabel->setText(UIStrings::GetUIString(advtext::Register));
    m_recordsLabel->setText(UIStrings::GetUIString(advtext::RecordsMax));
    m_search->setText(UIStrings::GetUIString(advtext::Search));
    m_select->setText(UIStrings::GetUIString(advtext::Select));
    m_cancel->setText(UIStrings::GetUIString(advtext::Cancel));
    m_mode->setText(UIStrings::GetUIString(m_showDetailed ? advtext::Simple : advtext::Detailed));
    const std::vector<std::pair<QString, QVariant>> joins{{QStringLiteral(" "), int(AdvJoin::Blank)},
                                                     {UIStrings::GetUIString(advtext::And), int(AdvJoin::And)},
                                                     {UIStrings::GetUIString(advtext::Or), int(AdvJoin::Or)}};
    const std::vector<std::pair<QString, QVariant>> matches{
        {UIStrings::GetUIString(advtext::Begins), int(AdvMatch::Begins)},
        {UIStrings::GetUIString(advtext::Contains), int(AdvMatch::Contains)},
        {UIStrings::GetUIString(advtext::Equal), int(AdvMatch::Equal)}};
    const bool first = m_rows[0].condition->count() == 0;
    for (int r = 0; r < CriterionRows; ++r) {
        Row& row = m_rows[r];
        if (!first) {
            // A switch: the entries keep their places and choices, in the new words.
            for (const auto& [list, entries] : {std::pair(row.connector, &joins), std::pair(row.condition, &matches)})
                for (const auto& [text, data] : *entries)
                    list->setItemText(list->findData(data), text);
            continue;
        }
        fillSorted(row.connector, joins);
        fillSorted(row.condition, matches);
        row.connector->setCurrentIndex(-1);
        row.condition->setCurrentIndex(-1);
    }
    if (first)
        m_rows[0].condition->setCurrentIndex(m_rows[0].condition->findData(int(AdvMatch::Begins)));
}

QString AdvSearchDialog::displayName(const QString& field) const
{
    // A source's fields are listed by their display names already.
    if (m_external)
        return field;
    const ds::ServerPtr server = m_data ? m_data->Server() : nullptr;
    if (!server)
        return field;
    try {
        const QString shown = translateIdentifier(*server, field, 2, UIStrings::UILanguage());
        return shown.isEmpty() ? field : shown;
    } catch (const Error&) {
        reportIgnoredError();   // the name as it is
        return field;
    }
}

void AdvSearchDialog::loadFieldLists()
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.Load_Field_Combos"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        QStringList entries;
        for (const QString& e : m_fieldsList.split(QLatin1Char(',')))
            if (!e.trimmed().isEmpty())
                entries << e.trimmed();
        if (entries.isEmpty())
            return;
        std::vector<std::pair<QString, QVariant>> items;
        for (const QString& e : entries)
            items.emplace_back(displayName(e), e);
        for (int r = 0; r < CriterionRows; ++r) {
            QComboBox* list = m_rows[r].field;
            const bool select = r == 0 || list->isEnabled();
            list->clear();
            fillSorted(list, items);
            // The first field of the list, wherever the sorting put it.
            list->setCurrentIndex(select ? list->findData(entries.first()) : -1);
        }
    });
}

void AdvSearchDialog::rebuildColumns()
{
    if (m_external && m_source) {
        // The source's display fields: caption and the field of its rows.
        std::vector<HitsColumn> columns;
        for (const clsFieldMap& m : m_source->Fields())
            if (m.isDisplayField())
                columns.push_back({m.SrcName, m.SrcDisp.isEmpty() ? m.SrcName : m.SrcDisp});
        m_hits->setColumns(columns);
        return;
    }
    // The first field first, then the others as listed.
    QStringList fields;
    if (!m_fieldName.trimmed().isEmpty())
        fields << m_fieldName.trimmed();
    for (const QString& e : m_fieldsList.split(QLatin1Char(','))) {
        const QString f = e.trimmed();
        if (!f.isEmpty() && !fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    }
    const AdvSearchQuery names(collectSearch(0), nullptr);
    const bool fromStatement = m_result && m_result != m_filterBase;
    std::vector<HitsColumn> columns;
    for (const QString& f : fields)
        columns.push_back({names.resultField(f, fromStatement), displayName(f)});
    m_hits->setColumns(columns);
}

// --- what the caller sets --------------------------------------------------------------------------------------------

void AdvSearchDialog::setFilter(const QString& filter)
{
    m_filter = filter;
}

void AdvSearchDialog::setFieldName(const QString& name)
{
    m_callerFieldName = name;
    m_fieldName = name;
    if (m_fieldsList.isEmpty())
        setFieldsList(name);
    rebuildColumns();
    if (m_result)
        m_hits->open(m_result, m_hits->currentBookmark());
}

void AdvSearchDialog::setFieldsList(const QString& list)
{
    m_callerFieldsList = list;
    m_fieldsList = list;
    loadFieldLists();
}

void AdvSearchDialog::setDataOB(const ds::CachePtr& data)
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.DataOB"));
    p.run([&] {
        m_hits->close();
        const QString type = data ? data->TypeName() : QString();
        if (m_result && m_resultType.compare(type, Qt::CaseInsensitive) != 0)
            m_result.reset();
        if (m_filterBase && m_filterBase->TypeName().compare(type, Qt::CaseInsensitive) != 0)
            m_filterBase.reset();
        m_data = data;
        // The external article sources of the type, asked each time; each
        // use starts in the own register.
        m_register->clear();
        clsPlugMan* man = clsPlugMan::program();
        if (man && data && man->Load_ExtArticles(data)) {
            m_register->addItem(QStringLiteral("<QEL>"));
            for (const QString& name : man->ExtArticleNames())
                m_register->addItem(name);
            m_register->setCurrentIndex(0);
            m_register->setEnabled(m_register->count() > 1);
            m_showRegs = true;
        } else {
            m_sources.clear();
            m_showRegs = false;
        }
        if (m_external)
            loadOwnFields();
        applyVisibility();
        applyMinimumSize();
        loadFieldLists();
        emptyHits();
        fieldsEnable();
    });
}

void AdvSearchDialog::SetGroupOB(const ds::CachePtr& groups, int32_t groupId)
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.SetGroupOB"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (groups)
            m_groups = groups;
        m_group->clear();
        if (!m_groups)
            return;
        m_group->addItem(QStringLiteral(" "), 0);
        const bool onRow = !m_groups->isBOF() && !m_groups->isEOF();
        const Variant saved = onRow ? m_groups->Bookmark() : Variant();
        std::vector<std::pair<QString, QVariant>> items;
        QString chosen;
        try {
            m_groups->MoveFirst();
            while (!m_groups->isEOF()) {
                const QString code = m_groups->Field(QStringLiteral("Code")).toText();
                const int32_t id = m_groups->Field(QStringLiteral("ID")).toLongOr(0);
                items.emplace_back(code, id);
                if (groupId != 0 && id == groupId)
                    chosen = code;
                m_groups->MoveNext();
            }
        } catch (const Error&) {
            reportIgnoredError();   // the list as far as it was read
        }
        fillSorted(m_group, std::move(items));
        m_group->setCurrentIndex(chosen.isEmpty() ? 0 : m_group->findText(chosen));
        if (onRow)
            m_groups->setBookmark(saved);
    });
}

void AdvSearchDialog::setShowSimple(bool on)
{
    m_showSimple = on;
    applyVisibility();
}

void AdvSearchDialog::setShowRegs(bool on)
{
    m_showRegs = on;
    applyVisibility();
}

int AdvSearchDialog::criterionRowsExtra() const
{
    int rowHeight = 0;
    for (QWidget* w : {static_cast<QWidget*>(m_rows[1].field), static_cast<QWidget*>(m_rows[1].text)})
        rowHeight = std::max(rowHeight, w->sizeHint().height());
    return 2 * (rowHeight + m_criteria->verticalSpacing());
}

int AdvSearchDialog::groupRowExtra() const
{
    const int spacing = layout()->spacing();
    return m_groupRow->sizeHint().height() + (spacing >= 0 ? spacing : 6);
}

int AdvSearchDialog::detailedExtra() const
{
    if (!m_showDetailed)
        return 0;
    return criterionRowsExtra() + (m_showGroup ? groupRowExtra() : 0);
}

void AdvSearchDialog::setShowDetailed(bool on)
{
    if (on != m_showDetailed) {
        const int extra = criterionRowsExtra() + (m_showGroup ? groupRowExtra() : 0);
        m_showDetailed = on;
        applyVisibility();
        applyMinimumSize();
        resize(width(), height() + (on ? extra : -extra));
    }
    fieldsEnable();
}

void AdvSearchDialog::setShowGroup(bool on)
{
    if (on == m_showGroup)
        return;
    const int extra = groupRowExtra();
    m_showGroup = on;
    applyVisibility();
    applyMinimumSize();
    if (m_showDetailed)
        resize(width(), height() + (on ? extra : -extra));
}

void AdvSearchDialog::setSearchString(const QString& text)
{
    m_rows[0].text->setText(text);
}

void AdvSearchDialog::switchMode()
{
    setShowDetailed(!m_showDetailed);
}

void AdvSearchDialog::applyVisibility()
{
    const bool groupShown = m_showDetailed && m_showGroup;
    m_groupRow->setVisible(groupShown);
    m_registerLabel->setVisible(groupShown && m_showRegs);
    m_register->setVisible(groupShown && m_showRegs);
    for (int r = 1; r < CriterionRows; ++r)
        for (QWidget* w : std::initializer_list<QWidget*>{m_rows[r].connector, m_rows[r].field, m_rows[r].condition,
                                                         m_rows[r].text})
            w->setVisible(m_showDetailed);
    // The first row lines up with the later rows' fields in detailed mode.
    QSizePolicy indent = m_rows[0].connector->sizePolicy();
    indent.setRetainSizeWhenHidden(m_showDetailed);
    m_rows[0].connector->setSizePolicy(indent);
    m_mode->setVisible(m_showSimple);
    m_mode->setText(UIStrings::GetUIString(m_showDetailed ? advtext::Simple : advtext::Detailed));
}

void AdvSearchDialog::applyMinimumSize()
{
    layout()->activate();
    const QSize fromLayout = layout()->minimumSize();
    const int width = std::max({AsMinWidthTwips / TwipsPerPixel, fromLayout.width(), titleBarWidth(this, windowTitle())});
    const int height = std::max(AsMinHeightTwips / TwipsPerPixel + detailedExtra(), fromLayout.height());
    setMinimumSize(width, height);
}

void AdvSearchDialog::fieldsEnable()
{
    // The later rows follow the rows before them (hidden in simple mode).
    for (int r = 1; r < CriterionRows; ++r) {
        const Row& before = m_rows[r - 1];
        Row& row = m_rows[r];
        const bool connector =
            r == 1 ? !before.text->text().isEmpty() : before.text->isEnabled() && !before.text->text().isEmpty();
        enable(row.connector, connector);
        const bool field = connector && !row.connector->currentText().trimmed().isEmpty();
        enable(row.field, field);
        const bool condition = field && row.field->currentIndex() >= 0;
        enable(row.condition, condition);
        enable(row.text, condition);
    }
    enable(m_search, !m_rows[0].text->text().isEmpty() && m_data != nullptr);
}

// --- the place on the screen -----------------------------------------------------------------------------------------

void AdvSearchDialog::placeFromSettings()
{
    const int width = placesetting::read(AsWidthKey).value_or(AsDesignWidthTwips) / TwipsPerPixel;
    const int height = placesetting::read(AsHeightKey).value_or(AsDesignHeightTwips) / TwipsPerPixel;
    applyMinimumSize();
    const QSize size = QSize(width, height).expandedTo(minimumSize());
    const std::optional<int> left = placesetting::read(AsLeftKey), top = placesetting::read(AsTopKey);
    QPoint at;
    if (left && top) {
        at = QPoint(*left, *top) / TwipsPerPixel;
    } else {
        // Never placed: over the middle of the main window, else of the screen.
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        const QRect area = over ? over->geometry() : screenplace::availableAt(QPoint());
        at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    screenplace::place(this, QRect(at, size));
}

void AdvSearchDialog::storePlace()
{
    // The height of the simple mode: the next run starts there and the
    // detailed mode adds its rows.
    try {
        placesetting::write(AsLeftKey, x());
        placesetting::write(AsTopKey, y());
        placesetting::write(AsWidthKey, width());
        placesetting::write(AsHeightKey, height() - detailedExtra());
    } catch (const Error&) {
        reportIgnoredError();   // the place of the last time stays
    }
}

// --- search ---------------------------------------------------------------------------------------------------------

AdvMatch AdvSearchDialog::matchOf(int row) const
{
    const QVariant data = m_rows[row].condition->currentData();
    return data.isValid() ? AdvMatch(data.toInt()) : AdvMatch::None;
}

AdvJoin AdvSearchDialog::joinOf(int row) const
{
    const QVariant data = m_rows[row].connector->currentData();
    return data.isValid() ? AdvJoin(data.toInt()) : AdvJoin::Blank;
}

AdvSearch AdvSearchDialog::collectSearch(int top) const
{
    AdvSearch s;
    s.objectType = m_data ? m_data->TypeName() : QString();
    for (const QString& e : m_fieldsList.split(QLatin1Char(',')))
        if (!e.trimmed().isEmpty())
            s.fields << e.trimmed();
    s.orderField = m_fieldName.trimmed();
    for (int r = 0; r < CriterionRows; ++r) {
        AdvCriterion c;
        c.join = joinOf(r);
        c.field = m_rows[r].field->currentData().toString();
        c.match = matchOf(r);
        c.text = m_rows[r].text->text();
        s.rows.push_back(c);
    }
    s.detailed = m_showDetailed;
    s.group = IDGroup();
    s.callerFilter = m_filter;
    s.top = top;
    return s;
}

void AdvSearchDialog::chooseRegister(int index)
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.cmbRegistry_Click"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (index <= 0 || !loadSourceFields(m_register->itemText(index))) {
            if (index > 0)
                m_register->setCurrentIndex(0);
            loadOwnFields();
        }
    });
}

void AdvSearchDialog::loadOwnFields()
{
    m_external = false;
    m_source.reset();
    m_fieldName = m_callerFieldName;
    m_fieldsList = m_callerFieldsList;
    m_result.reset();
    emptyHits();
    loadFieldLists();
}

bool AdvSearchDialog::loadSourceFields(const QString& name)
{
    std::shared_ptr<clsExtArt> source;
    const auto kept = m_sources.find(name);
    if (kept != m_sources.end()) {
        source = kept->second;
    } else if (clsPlugMan* man = clsPlugMan::program()) {
        source = man->Get_ExtArticle(name);
        if (source)
            m_sources[name] = source;
    }
    if (!source)
        return false;
    QStringList criteria, display;
    for (const clsFieldMap& m : source->Fields()) {
        if (m.isCriteriaField())
            criteria << m.SrcDisp;
        if (m.isDisplayField())
            display << m.SrcDisp;
    }
    m_external = true;
    m_source = source;
    m_fieldsList = criteria.join(QLatin1Char(','));
    m_fieldName = criteria.value(0);
    m_result.reset();
    emptyHits();
    loadFieldLists();
    return true;
}

QString AdvSearchDialog::sourceField(const QString& shown) const
{
    if (m_source)
        for (const clsFieldMap& m : m_source->Fields())
            if (m.SrcDisp.compare(shown, Qt::CaseInsensitive) == 0)
                return m.SrcName;
    return shown;
}

void AdvSearchDialog::searchSource()
{
    // The source's own condition: its field names, no group and no
    // qualifier; the typed text quoted, "*" the wildcard.
    QString condition;
    const int rows = m_showDetailed ? CriterionRows : 1;
    for (int r = 0; r < rows; ++r) {
        const QString text = m_rows[r].text->text();
        const QString field = sourceField(m_rows[r].field->currentData().toString());
        if (text.isEmpty() || field.isEmpty() || (r > 0 && joinOf(r) == AdvJoin::Blank))
            continue;
        QString term;
        switch (matchOf(r)) {
        case AdvMatch::Equal: term = field + QStringLiteral(" = ") + sqlQuoted(text); break;
        case AdvMatch::Contains: term = field + QStringLiteral(" LIKE ") + sqlQuoted(QLatin1Char('*') + text + QLatin1Char('*')); break;
        case AdvMatch::Like: term = field + QStringLiteral(" LIKE ") + sqlQuoted(text); break;
        default: term = field + QStringLiteral(" LIKE ") + sqlQuoted(text + QLatin1Char('*')); break;
        }
        if (!condition.isEmpty())
            condition += joinOf(r) == AdvJoin::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        condition += term;
    }
    m_searchCondition = condition;
    if (condition.isEmpty()) {
        docBeep();
        return;
    }
    const std::optional<int> top = AdvSearchQuery::parseTop(m_records->text());
    const int most = top && *top >= 1 ? *top : 50;
    // No wait pointer: the source's search shows its own progress window
    // with Cancel.
    const ds::CachePtr result = m_source->search(condition, sourceField(m_fieldName), most);
    if (!result) {
        m_result.reset();
        emptyHits();
        docBeep();
        return;
    }
    m_result = result;
    m_resultType = m_data->TypeName();
    showResult(result);
}

void AdvSearchDialog::search()
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.cmdSearch_Click"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!m_data || m_fieldName.trimmed().isEmpty())
            return;
        if (m_external && m_source) {
            searchSource();
            return;
        }
        try {
            const QString type = m_data->TypeName();
            const std::optional<int> top = AdvSearchQuery::parseTop(m_records->text());
            const AdvSearchQuery query(collectSearch(top.value_or(0)), structureResolver(m_data, type));
            const AdvCondition condition = query.condition();
            const auto refuse = [&](const QString& message, QLineEdit* at) {
                docMsgBox(message, msgstyle::Exclamation);
                at->setFocus();
                at->selectAll();
            };
            if (!condition.ok()) {
                refuse(condition.error, m_rows[std::max(0, condition.errorRow)].text);
                return;
            }
            m_searchCondition = condition.text;
            m_groupJoin = condition.groupJoin;
            if (condition.text.trimmed().isEmpty()) {
                docBeep();
                return;
            }
            if (!top) {
                refuse(UIStrings::GetUIString(advtext::BadRecordsMax, {Variant(AdvSearchQuery::MaxRows)}), m_records);
                return;
            }
            const AdvStatement statement = m_filter.isEmpty() ? query.statement() : AdvStatement();
            if (!statement.ok()) {
                refuse(statement.error, m_rows[std::max(0, statement.errorRow)].text);
                return;
            }
            const WaitPointer wait;
            const ds::ServerPtr server = m_data->Server();
            if (m_filter.isEmpty()) {
                m_lastStatement = statement.sql;
                const ds::CachePtr result =
                    ds::cacheOf(Variant(server->OpenRecords(statement.sql, QString(), QString(), QString(), 4)));
                if (!result) {
                    emptyHits();
                    docBeep();
                    return;
                }
                m_result = result;
            } else {
                // The register's own rows, read once and narrowed by both conditions.
                if (!m_filterBase)
                    m_filterBase = ds::cacheOf(Variant(server->OpenRecords(type, QString(), QString(), QString(), 4)));
                if (!m_filterBase) {
                    emptyHits();
                    docBeep();
                    return;
                }
                m_result = m_filterBase;
                try {
                    m_filterBase->setFilter(query.filter(condition));
                } catch (const Error&) {
                    // A filter the rows refuse finds nothing: the whole
                    // register is never shown as the hits.
                    m_result.reset();
                    m_filterBase->setFilter(QString());
                    emptyHits();
                    docBeep();
                    return;
                }
            }
            m_resultType = type;
            showResult(m_result);
        } catch (const Error&) {
            docBeep();
            throw;
        }
    });
}

void AdvSearchDialog::emptyHits()
{
    rebuildColumns();
    m_hits->open(nullptr);
    m_hits->setEnabled(false);
    m_select->setEnabled(false);
    m_select->setDefault(false);
}

void AdvSearchDialog::showResult(const ds::CachePtr& result)
{
    rebuildColumns();
    Variant first;
    if (result->RecordCount() > 0) {
        result->MoveFirst();
        if (!result->isEOF())
            first = result->Bookmark();
    }
    m_hits->open(result, first);
    const bool any = m_hits->rows() > 0;
    m_hits->setEnabled(any);
    m_select->setEnabled(any);
    if (any) {
        m_search->setDefault(false);
        m_select->setDefault(true);
        m_hits->setFocus();
    } else {
        m_select->setDefault(false);
    }
}

// --- read back and close ---------------------------------------------------------------------------------------------

int32_t AdvSearchDialog::ID()
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.ID"));
    p.setErrorAction(action::Quiet);
    return p.run(int32_t(0), [&]() -> int32_t {
        if (!m_result)
            return 0;
        const Variant at = m_hits->currentBookmark();
        if (at.isEmpty() || at.isNull())
            return 0;
        m_result->setBookmark(at);
        // A source's found row: the article Select copied.
        if (m_external)
            return m_externalId;
        return m_result->Field(QStringLiteral("ID")).toLongOr(0);
    });
}

int32_t AdvSearchDialog::IDGroup() const
{
    if (m_group->currentIndex() < 0 || !m_showDetailed || !m_showGroup || m_group->currentText().trimmed().isEmpty())
        return 0;
    return m_group->currentData().toInt();
}

int32_t AdvSearchDialog::chosenGroup() const
{
    return m_group->currentIndex() < 0 ? 0 : m_group->currentData().toInt();
}

void AdvSearchDialog::release()
{
    m_hits->close();
    m_result.reset();
    m_filterBase.reset();
    m_data.reset();
    m_groups.reset();
    m_hits->setEnabled(false);
    m_select->setEnabled(false);
    fieldsEnable();
}

void AdvSearchDialog::accept()
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.cmdSelect_Click"), Proc::LocalTop);
    p.run([&] {
        if (!m_select->isEnabled())
            return;
        if (m_external && m_source && m_data) {
            // The found article is copied into the searched register.
            const WaitPointer wait;
            m_externalId = m_source->AddItem(m_data->Server(), m_data->TypeName(), m_hits->currentBookmark());
        }
        m_canceled = false;
        done(Accepted);
    });
}

void AdvSearchDialog::reject()
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.cmdCancel_Click"), Proc::LocalTop);
    p.run([&] {
        m_canceled = true;
        done(Rejected);
    });
}

void AdvSearchDialog::done(int result)
{
    if (isVisible())
        storePlace();
    QDialog::done(result);
}

void AdvSearchDialog::showEvent(QShowEvent* event)
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.Form_Activate"), Proc::LocalTop);
    p.run([&] {
        m_canceled = true;
        applyMinimumSize();
        QTimer::singleShot(0, m_rows[0].text, [text = m_rows[0].text] {
            text->setFocus();
            text->selectAll();
        });
    });
    QDialog::showEvent(event);
}

void AdvSearchDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange) {
        Proc p(m_bug, QStringLiteral("frmAdvSearch.Form_Change"), Proc::LocalTop);
        p.run([&] {
            applyMinimumSize();
            if (width() < minimumWidth())
                resize(minimumWidth(), height());
        });
    }
}

bool AdvSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hits && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The hits' current row is chosen by Enter while they have the focus.
        const bool in = event->type() == QEvent::FocusIn;
        if (in && m_select->isEnabled() && !m_hits->currentBookmark().isEmpty()) {
            m_search->setDefault(false);
            m_select->setDefault(true);
        } else if (!in) {
            m_select->setDefault(false);
            m_search->setDefault(m_search->isEnabled());
        }
    } else if (event->type() == QEvent::FocusIn) {
        for (const Row& row : m_rows)
            if (watched == row.text)
                QTimer::singleShot(0, row.text, [text = row.text] { text->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

// --- the program's dialog --------------------------------------------------------------------------------------------

AdvSearchDialog& advSearchDialog()
{
    QPointer<AdvSearchDialog>& kept = keptDialog();
    if (!kept)
        kept = new AdvSearchDialog(UIGlobal::mainWindow());
    return *kept;
}

void releaseAdvSearchDialog()
{
    delete keptDialog().data();
}

grid::AdvancedSearchAnswer runAdvancedSearch(const grid::AdvancedSearchRequest& request)
{
    AdvSearchDialog& d = advSearchDialog();
    d.setFieldName(request.fieldName);
    d.setWindowTitle(request.caption);
    if (!request.fieldsList.isEmpty())
        d.setFieldsList(request.fieldsList);
    d.setFilter(request.filter);
    d.setDataOB(request.rows);
    d.setShowSimple(true);
    d.setShowGroup(true);
    d.setShowDetailed(request.detailed);
    d.SetGroupOB(request.groups, request.groupId.value_or(d.chosenGroup()));
    if (!request.searchText.isEmpty())
        d.setSearchString(request.searchText);
    d.exec();
    grid::AdvancedSearchAnswer answer;
    answer.detailed = d.ShowDetailed();
    answer.canceled = d.Canceled();
    if (!answer.canceled)
        answer.id = Variant(int(d.ID()));
    answer.groupId = d.IDGroup();
    d.release();
    return answer;
}

}  // namespace qel::search
