/*
 * Lets the user pick one target record: the caller hands in a base filter, a field, a record cache
 * and the IDs of the records to merge, then reads back the outcome and the target's ID. Each
 * search writes its condition into the filter of the caller's cache and lists the rows that are
 * left. The base filter must be set before the cache, and the field and the cache before the IDs,
 * since the upper list needs both to read its values. Editing the search text locks Aggregate
 * until the next search.
 */
#include "client/search/aggregatedialog.h"

#include "client/grid/gridmodel.h"
#include "components/dataserver/server/server.h"
#include "shared/closekey.h"
#include "shared/msgbox.h"
#include "shared/screenplace.h"
#include "shared/selectsoon.h"
#include "shared/settings.h"
#include "shared/textutil.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <QtCore/QHash>

#include <algorithm>

namespace qel::search {

namespace {

const QString kLeftKey = QStringLiteral("RAGLeft");
const QString kTopKey = QStringLiteral("RAGTop");
const QString kWildcard = QStringLiteral("*");

// Texts of the client's text table.
constexpr int kSearchText = 10;         // "Se&arch"
constexpr int kCaptionText = 767;       // "Aggregate records"
constexpr int kSelectedText = 768;      // "Selected records"
constexpr int kTargetText = 769;        // "Aggregate with"
constexpr int kAggregateText = 770;     // "Aggregate"
constexpr int kQuestionText = 771;      // "Are you sure you want to aggregate the selected records?"

// The design size of the window, in twips.
constexpr int kDesignWidth = 5625;
constexpr int kDesignHeight = 4455;

}  // namespace

QString aggregateSearchCondition(const QString& field, const QString& typed, const QString& baseFilter)
{
    const QString t = typed.trimmed();
    QString condition;
    if (t.contains(kWildcard)) {
        // The user's own pattern.
        condition = field + QStringLiteral(" LIKE ") + qel::text::SQLQuote(t);
    } else if (!t.isEmpty()) {
        // Two blanks count as one; each blank left stands for anything.
        QString words = t;
        // One pass shortens runs of blanks but need not leave single ones: three blanks become
        // two, which join as "**". A typed "ab  c" becomes "ab c" and then LIKE '*ab*c*'.
        words.replace(QStringLiteral("  "), QStringLiteral(" "));
        QStringList parts = words.split(QLatin1Char(' '));
        // Only the typed characters are escaped, part by part; the wildcards are added afterwards,
        // or they would be escaped too.
        for (QString& part : parts)
            part = qel::text::EscapeLikePattern(part);
        condition = field + QStringLiteral(" LIKE ") + qel::text::SQLQuote(kWildcard + parts.join(kWildcard) + kWildcard);
    }
    // A base filter of blanks only counts as none. When both exist, each gets its own parentheses,
    // so that an OR inside the base filter cannot reach past it: "(A=1 OR B=2) AND (Name LIKE
    // '*x*')".
    if (baseFilter.trimmed().isEmpty())
        return condition;
    if (condition.isEmpty())
        return baseFilter;
    return QLatin1Char('(') + baseFilter + QStringLiteral(") AND (") + condition + QLatin1Char(')');
}

AggregateDialog::AggregateDialog(QWidget* parent) : QDialog(parent)
{
    installCloseKey(this);
    m_bug.Register(QStringLiteral("frmRAggr"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_selectedFrame = new QGroupBox(this);
    m_selected = new QTableWidget(0, 1, m_selectedFrame);
    m_selected->setObjectName(QStringLiteral("SelGrid"));
    m_selected->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_selected->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_selected->setSelectionMode(QAbstractItemView::SingleSelection);
    m_selected->setTabKeyNavigation(false);
    m_selected->horizontalHeader()->setVisible(false);
    m_selected->horizontalHeader()->setStretchLastSection(true);
    m_selected->verticalHeader()->setVisible(false);
    m_selected->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_selected->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    auto* selectedBox = new QVBoxLayout(m_selectedFrame);
    selectedBox->addWidget(m_selected);

    m_targetFrame = new QGroupBox(this);
    m_search = new QLineEdit(m_targetFrame);
    m_search->setObjectName(QStringLiteral("txSearch"));
    m_search->installEventFilter(this);
    m_searchButton = new QPushButton(m_targetFrame);
    m_searchButton->setObjectName(QStringLiteral("cmdSearch"));
    m_hits = new HitsView(m_targetFrame);
    m_hits->setObjectName(QStringLiteral("BrowGrid"));
    m_hits->horizontalHeader()->setVisible(false);
    m_hits->installEventFilter(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchButton);
    auto* targetBox = new QVBoxLayout(m_targetFrame);
    targetBox->addLayout(searchRow);
    targetBox->addWidget(m_hits, 1);

    m_aggregate = new QPushButton(this);
    m_aggregate->setObjectName(QStringLiteral("cmdAggregate"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Push buttons in a dialog take Enter when focused unless autoDefault is off. Here Enter
    // belongs to the button the code makes the default: Search after an edit, Aggregate after
    // hits.
    for (QPushButton* b : {m_searchButton, m_aggregate, m_cancel})
        b->setAutoDefault(false);
    m_aggregate->setEnabled(false);
    m_searchButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_aggregate);
    buttons->addWidget(m_cancel);

    auto* box = new QVBoxLayout(this);
    box->addWidget(m_selectedFrame, 2);
    box->addWidget(m_targetFrame, 3);
    box->addLayout(buttons);
    // An empty spacer without height whose width keeps the dialog at least as wide as its title;
    // fitTitle() sets that width.
    m_titleRoom = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    box->addSpacerItem(m_titleRoom);
    setTexts();

    connect(m_searchButton, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("frmRAggr.cmdSearch_Click"), Proc::LocalTop);
        p.run([&] { search(); });
    });
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        Proc p(m_bug, QStringLiteral("frmRAggr.txSearch_Change"), Proc::LocalTop);
        p.run([&] { searchEdited(); });
    });
    connect(m_aggregate, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("frmRAggr.cmdAggregate_Click"), Proc::LocalTop);
        p.run([&] { aggregate(); });
    });
    // A double-click stands for the Aggregate button and obeys its lock: after an edit of the
    // search text the old hits cannot be taken.
    connect(m_hits, &HitsView::chosen, this, [this](const Variant&) {
        Proc p(m_bug, QStringLiteral("frmRAggr.BrowGrid_DblClick"), Proc::LocalTop);
        p.run([&] {
            if (m_aggregate->isEnabled())
                aggregate();
        });
    });
    connect(m_cancel, &QPushButton::clicked, this, &AggregateDialog::reject);

    // The design size is only a lower limit; longer texts or a larger font enlarge the window. At
    // 15 twips to the pixel it comes to 375 by 297 pixels.
    resize(std::max(sizeHint().width(), kDesignWidth / TwipsPerPixel),
           std::max(sizeHint().height(), kDesignHeight / TwipsPerPixel));
    bool leftOk = false;
    bool topOk = false;
    const double left = QELSettings::instance().Value(kLeftKey).toDouble(&leftOk);
    const double top = QELSettings::instance().Value(kTopKey).toDouble(&topOk);
    if (leftOk && topOk)
        screenplace::moveTo(this, QPoint(int(left / TwipsPerPixel), int(top / TwipsPerPixel)));
}

AggregateDialog::~AggregateDialog()
{
    // The rows are the caller's: the list lets go of them.
    m_hits->close();
}

void AggregateDialog::setTexts()
{
    setWindowTitle(UIStrings::GetUIString(kCaptionText));
    m_selectedFrame->setTitle(UIStrings::GetUIString(kSelectedText));
    m_targetFrame->setTitle(UIStrings::GetUIString(kTargetText));
    m_searchButton->setText(UIStrings::GetUIString(kSearchText));
    m_aggregate->setText(UIStrings::GetUIString(kAggregateText));
    m_cancel->setText(UIStrings::GetUIString(buttontext::Cancel));
    fitTitle();
}

void AggregateDialog::fitTitle()
{
    // Room for the whole title at the dialog's font.
    const QMargins margins = layout()->contentsMargins();
    // The spacer lies within the layout's margins, so they are taken off: a title that needs 300
    // pixels, with margins of 9 on each side, makes it 282 wide. A title narrower than the margins
    // gives 0.
    m_titleRoom->changeSize(std::max(0, titleBarWidth(this, windowTitle()) - margins.left() - margins.right()), 0,
                            QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A spacer changed after it joined a layout takes effect only once the layout is invalidated.
    layout()->invalidate();
}

void AggregateDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Such events can come while the constructor is still building the window. The spacer is
    // created last of the parts that setTexts() uses, so once it is there the others are too.
    if (m_titleRoom && (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange))
        setTexts();
}

void AggregateDialog::setFieldName(const QString& field)
{
    m_field = field;
    m_hits->setColumns({{field, field}});
    if (m_rows)
        showHits();
}

void AggregateDialog::setDataOB(const ds::CachePtr& rows)
{
    m_rows = rows;
    m_searchButton->setEnabled(m_rows != nullptr);
    if (!m_rows) {
        m_hits->close();
        m_aggregate->setEnabled(false);
        return;
    }
    m_rows->setFilter(m_filter);
    showHits();
    m_aggregate->setEnabled(m_hits->rows() > 0);
}

void AggregateDialog::showHits()
{
    m_hits->open(m_rows);
    if (m_hits->rows() > 0)
        m_hits->setCurrentBookmark(m_hits->hitsModel()->bookmarkAt(0));
}

void AggregateDialog::setSelIDs(const std::vector<int32_t>& ids)
{
    m_ids = ids;
    m_selected->setRowCount(0);
    if (!m_rows || m_field.isEmpty())
        return;
    // Each record's own value, read by its ID (a record the user may not see,
    // or one that is gone, shows nothing).
    QHash<int32_t, QString> values;
    const std::shared_ptr<ds::QELServ> server = m_rows->Server();
    QStringList list;
    for (int32_t id : ids)
        list << QString::number(id);
    if (server && !list.isEmpty()) {
        // The ID is read along with the field because the values are matched to the records by it;
        // a field that is the ID itself is not named twice. IDs 3 and 7 with the field Name read
        // "ID,Name" where "ID IN (3,7)".
        const QString fields = m_field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                                   ? m_field
                                   : QStringLiteral("ID,") + m_field;
        // A separate read without the base filter, since the chosen records need not be among the
        // rows searched.
        const auto own = std::dynamic_pointer_cast<ds::QELObjCache>(server->OpenRecords(
            m_rows->TypeName(), QString(), QStringLiteral("ID IN (") + list.join(QLatin1Char(',')) + QLatin1Char(')'),
            fields, 1));
        if (own)
            for (own->MoveFirst(); !own->isEOF(); own->MoveNext())
                values.insert(own->Field(QStringLiteral("ID")).toLongOr(0), own->Field(m_field).toText());
    }
    // One row for each ID in the caller's order, whatever order the server returns; an ID without
    // a value gets an empty text.
    m_selected->setRowCount(int(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
        m_selected->setItem(int(i), 0, new QTableWidgetItem(values.value(ids[i])));
}

int32_t AggregateDialog::ID()
{
    Proc p(m_bug, QStringLiteral("frmRAggr.ID"));
    p.setErrorAction(action::Quiet);
    return p.run(int32_t(0), [&]() -> int32_t {
        const Variant at = m_hits->currentBookmark();
        if (!m_rows || at.isEmpty())
            return 0;
        // The lookup moves the cache's current record to the row chosen in the list.
        m_rows->setBookmark(at);
        return m_rows->Field(QStringLiteral("ID")).toLongOr(0);
    });
}

void AggregateDialog::search()
{
    // A search that fails leaves the list as it was.
    Proc p(m_bug, QStringLiteral("frmRAggr.Search"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!m_rows || m_field.isEmpty())
            return;
        const QString kept = m_rows->Filter();
        const QString condition = aggregateSearchCondition(m_field, m_search->text(), m_filter);
        try {
            m_rows->setFilter(condition);
        } catch (const Error&) {
            // A condition the cache refuses: the filter it had before.
            reportIgnoredError();
            m_rows->setFilter(kept);
        }
        // showHits() sets a current row only when there are rows, so the one of the former list is
        // dropped first.
        m_hits->clearCurrent();
        showHits();
        // The list and the button are enabled before the focus moves: a disabled widget cannot
        // take it, and the list's focus event makes Aggregate the default only while it is
        // enabled.
        const bool found = m_hits->rows() > 0;
        m_hits->setEnabled(found);
        m_aggregate->setEnabled(found);
        if (found) {
            m_hits->setFocus();
            m_aggregate->setDefault(true);
        }
    });
}

void AggregateDialog::searchEdited()
{
    // The list still shows the hits of the former text, so Aggregate is locked and Enter now
    // starts a search.
    m_aggregate->setEnabled(false);
    m_aggregate->setDefault(false);
    m_searchButton->setDefault(true);
    m_searchButton->setEnabled(m_rows != nullptr);
}

void AggregateDialog::aggregate()
{
    if (QELMsgBox(UIStrings::GetUIString(kQuestionText), msgstyle::YesNo | msgstyle::Question) != answer::Yes)
        return;
    m_canceled = false;
    savePlace();
    QDialog::accept();
}

void AggregateDialog::reject()
{
    // Cancel, Esc, Ctrl+F4 and the close box.
    m_canceled = true;
    if (isVisible())
        savePlace();
    QDialog::reject();
}

bool AggregateDialog::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_search && event->type() == QEvent::FocusIn)
        selectAllSoon(m_search);
    // Back in the list, Enter means Aggregate again, unless an edit has locked it.
    if (object == m_hits && event->type() == QEvent::FocusIn && m_aggregate->isEnabled())
        m_aggregate->setDefault(true);
    return QDialog::eventFilter(object, event);
}

void AggregateDialog::savePlace()
{
    // Twips are stored, the reverse of the constructor's reading: at 15 twips to the pixel an x of
    // 200 is kept as 3000. An error here is quiet and does not stop the closing.
    Proc p(m_bug, QStringLiteral("frmRAggr.SavePlace"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        QELSettings& s = QELSettings::instance();
        s.setValue(kLeftKey, Variant(double(x() * TwipsPerPixel)));
        s.setValue(kTopKey, Variant(double(y() * TwipsPerPixel)));
    });
}

}  // namespace qel::search
