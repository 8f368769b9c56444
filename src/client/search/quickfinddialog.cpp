/*
 * Searches one field of a list of rows and ends with a picked record, a wish for a new one, or
 * nothing. The dialog works on the caller's rows themselves: a search puts its condition on them
 * as their filter, and the hits view then reads them again. Field, base filter and register flag
 * belong before setDataOB, which uses them at once; a search text set before showing starts a
 * search when the window appears. Two flags, cancelled and new record, carry the outcome past
 * closing, and answer() turns them and the current hit into the result.
 */
#include "client/search/quickfinddialog.h"

#include "client/grid/gridmodel.h"
#include "client/search/hitsview.h"
#include "client/search/quickfindcondition.h"
#include "platform/error.h"
#include "shared/closekey.h"
#include "shared/msgbox.h"
#include "shared/placesetting.h"
#include "shared/qelbug.h"
#include "shared/screenplace.h"
#include "shared/selectsoon.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "shared/namecaptions.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <limits>

namespace qel::search {

namespace {

constexpr int SelectText = 9;    // "S&elect"
constexpr int SearchText = 10;   // "Se&arch"
constexpr int NewText = 261;     // "&New"

const QString QfLeftKey = QStringLiteral("QFLeft");
const QString QfTopKey = QStringLiteral("QFTop");
const QString QfWidthKey = QStringLiteral("QFWidth");
const QString QfHeightKey = QStringLiteral("QFHeight");
// The size before any stored one is applied; restorePlace() replaces it when both width and height
// were saved.
constexpr int DesignWidthTwips = 4605;
constexpr int DesignHeightTwips = 3150;

// The bookmark of the row with the ID, the rows left where they stood; Empty when none.
Variant bookmarkOfId(const ds::CachePtr& rows, const Variant& id)
{
    // Zero stands for no record, so a start ID that gives 0 ends the look-up before the rows are
    // moved.
    const int32_t wanted = id.toLongOr(0);
    if (!rows || wanted == 0)
        return Variant();
    // A bookmark is read and put back only when the rows stand on a record; before the first or
    // after the last there is no place to return to.
    const bool onRow = !rows->isBOF() && !rows->isEOF();
    const Variant saved = onRow ? rows->Bookmark() : Variant();
    Variant found;
    try {
        if (rows->Find(QStringLiteral("ID=") + QString::number(wanted), 0))
            found = rows->Bookmark();
        if (onRow)
            rows->setBookmark(saved);
    } catch (const Error&) {
        reportIgnoredError();   // the hits start on their first row
    }
    return found;
}

}  // namespace

QuickFindDialog::QuickFindDialog(QWidget* parent) : QDialog(parent)
{
    installCloseKey(this);
    m_bug.Register(QStringLiteral("frmQFind"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_text = new QLineEdit(this);
    m_search = new QPushButton(UIStrings::GetUIString(SearchText), this);
    m_hits = new HitsView(this);
    m_new = new QPushButton(UIStrings::GetUIString(NewText), this);
    m_select = new QPushButton(UIStrings::GetUIString(SelectText), this);
    m_cancel = new QPushButton(UIStrings::GetUIString(buttontext::Cancel), this);
    // Qt makes a focused auto-default button the default one. With that off, Return follows the
    // setDefault calls in typed(), showHits() and enterHits(), whichever button has the focus.
    for (QPushButton* b : {m_search, m_new, m_select, m_cancel})
        b->setAutoDefault(false);
    m_new->setVisible(false);
    m_new->setEnabled(false);
    m_search->setEnabled(false);
    m_select->setEnabled(false);
    m_hits->setColumns({});

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_text, 0, 0);
    grid->addWidget(m_search, 0, 1);
    grid->addWidget(m_hits, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    m_text->installEventFilter(this);
    connect(m_text, &QLineEdit::textChanged, this, [this] { typed(); });
    connect(m_search, &QPushButton::clicked, this, [this] { search(); });
    connect(m_select, &QPushButton::clicked, this, [this] { choose(); });
    connect(m_new, &QPushButton::clicked, this, [this] { askNew(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_hits, &HitsView::chosen, this, [this] { choose(); });

    // The minimum comes first because both the resize below and restorePlace() use it as their
    // lower bound.
    setMinimumSize(std::max(minimumSizeHint().width(), MinWidthTwips / TwipsPerPixel),
                   std::max(minimumSizeHint().height(), MinHeightTwips / TwipsPerPixel));
    resize(std::max(minimumWidth(), DesignWidthTwips / TwipsPerPixel),
           std::max(minimumHeight(), DesignHeightTwips / TwipsPerPixel));
    restorePlace();
}

QuickFindDialog::~QuickFindDialog()
{
    // Members are destroyed after this body, so the hits are closed while m_rows still holds the
    // rows.
    m_hits->close();
}

void QuickFindDialog::setFieldName(const QString& field, const QString& caption)
{
    m_field = field.trimmed();
    m_fieldCaption = caption;
    setHitsColumns();
    // With rows already given, the hits are read again for the new field, starting from the
    // bookmark that was current. Without rows this waits for setDataOB.
    if (m_rows)
        showHits(m_hits->currentBookmark());
}

void QuickFindDialog::setHitsColumns()
{
    // The captions come from the rows' server, which is why setDataOB builds the columns again
    // after a change of rows.
    const captions::Dictionary dictionary = captions::dictionaryOf(m_rows ? m_rows->Server() : nullptr);
    std::vector<HitsColumn> columns{
        {m_field, m_fieldCaption.isEmpty() ? captions::fieldPathCaption(m_field, dictionary) : m_fieldCaption}};
    // A hit found by its code shows the record's name beside it.
    const QString name = QStringLiteral("Name");
    if (m_rows && m_field.compare(name, Qt::CaseInsensitive) != 0 && m_rows->fieldIndex(name) >= 0)
        columns.push_back({name, captions::fieldCaption(name, dictionary)});
    m_hits->setColumns(columns);
}

void QuickFindDialog::setDataOB(const ds::CachePtr& rows, const Variant& startId)
{
    m_rows = rows;
    setHitsColumns();
    if (!rows) {
        m_hits->close();
        m_select->setEnabled(false);
        m_search->setEnabled(false);
        return;
    }
    // The filter is set only when it differs from the one the rows have, so rows that already fit
    // are not filtered anew.
    if (!m_fromRegister && rows->Filter() != m_filter) {
        try {
            rows->setFilter(m_filter);
        } catch (const Error&) {
            reportIgnoredError();   // the rows keep the filter they had
        }
    }
    m_search->setEnabled(true);
    // The start record is looked up after filtering, so one that the base filter leaves out is not
    // found and the hits begin on their first row.
    showHits(bookmarkOfId(rows, startId));
}

void QuickFindDialog::setSearchString(const QString& text)
{
    // A changed text emits textChanged and so runs typed(), which hands the default to Search.
    // Setting an equal text emits nothing, so an empty box left empty keeps Select as default when
    // there are hits.
    m_text->setText(text.trimmed());
}

QString QuickFindDialog::searchString() const
{
    return m_text->text().trimmed();
}

void QuickFindDialog::setAllowAddNew(bool on)
{
    m_allowAddNew = on;
    // Visibility follows the caller's permission and enabling follows the text; askNew() checks
    // both again.
    m_new->setVisible(on);
    m_new->setEnabled(!searchString().isEmpty());
}

int32_t QuickFindDialog::ID()
{
    Proc p(m_bug, QStringLiteral("frmQFind.ID"));
    p.setErrorAction(action::Quiet);
    return p.run(int32_t(0), [&]() -> int32_t {
        const Variant at = m_hits->currentBookmark();
        if (!m_rows || at.isEmpty() || at.isNull())
            return 0;
        // The rows' own position need not be the hit the user marked, so they are moved there
        // before the ID is read.
        m_rows->setBookmark(at);
        return m_rows->Field(QStringLiteral("ID")).toLongOr(0);
    });
}

grid::QuickFindAnswer QuickFindDialog::answer()
{
    // Cancelling is tested first and is also the state before any showing. A new record comes next
    // because it needs no current hit, and a choice whose ID is 0 counts as cancelled.
    if (m_canceled)
        return grid::QuickFindAnswer::cancelled();
    if (m_addNewPressed)
        return grid::QuickFindAnswer::newRecord(searchString());
    const int32_t id = ID();
    return id != 0 ? grid::QuickFindAnswer::chosen(Variant(id)) : grid::QuickFindAnswer::cancelled();
}

void QuickFindDialog::search()
{
    Proc p(m_bug, QStringLiteral("frmQFind.cmdSearch_Click"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!m_rows || m_field.isEmpty())
            return;
        const int type = quickFindFieldType(m_rows, m_field);
        if (type == 0)
            return;   // no field of the rows: nothing is searched
        const QuickFindCondition c = quickFindCondition(m_field, type, m_text->text());
        if (!c.ok()) {
            QELMsgBox(c.error, msgstyle::Exclamation, windowTitle());
            m_text->setFocus();
            return;
        }
        // Each search starts from the base filter, not from the previous condition, so searches do
        // not pile up. For a text field, "ab cd" gives the pattern *ab*cd*, joined to the base by
        // AND; an empty text leaves the base filter alone and shows its rows.
        const QString condition = withinFilter(m_filter, c.text);
        const QString saved = m_rows->Filter();
        try {
            m_rows->setFilter(condition);
            // Reached only when the rows took the filter, so a refused condition leaves the last
            // accepted one in place.
            m_condition = condition;
        } catch (const Error&) {
            // A condition the rows refuse: the hits of the filter before.
            reportIgnoredError();
            m_rows->setFilter(saved);
        }
        // No bookmark is passed, as one from before the new filter may belong to a row that is
        // gone; showHits() then picks the first hit.
        showHits(Variant());
        if (m_hits->rows() > 0) {
            enterHits();
        } else {
            // Nothing found: the text is selected, so that typing replaces it.
            m_text->setFocus();
            m_text->selectAll();
        }
    });
}

void QuickFindDialog::showHits(const Variant& at)
{
    // The old current row is dropped before reopening, so that the test below sees only what
    // open() settled on.
    m_hits->clearCurrent();
    m_hits->open(m_rows, at);
    const bool any = m_hits->rows() > 0;
    if (any && m_hits->currentBookmark().isEmpty())
        m_hits->setCurrentBookmark(m_hits->hitsModel()->bookmarkAt(0));
    m_hits->setEnabled(any);
    m_select->setEnabled(any);
    // Return takes the current hit when there is one and searches when there is none.
    m_select->setDefault(any);
    m_search->setDefault(!any);
}

void QuickFindDialog::enterHits()
{
    // showHits() disables the view when it has no rows, so Down on an empty list leaves the focus
    // in the text box.
    if (!m_hits->isEnabled())
        return;
    if (m_hits->currentBookmark().isEmpty() && m_hits->rows() > 0)
        m_hits->setCurrentBookmark(m_hits->hitsModel()->bookmarkAt(0));
    m_select->setDefault(true);
    m_search->setDefault(false);
    m_hits->setFocus();
}

void QuickFindDialog::typed()
{
    // Editing gives Return back to the search. Select stays as it was, since the hits of the last
    // search are still listed and can be taken by a click.
    m_search->setDefault(true);
    m_select->setDefault(false);
    m_search->setEnabled(m_rows != nullptr);
    m_new->setEnabled(!searchString().isEmpty());
}

void QuickFindDialog::choose()
{
    // A hit chosen in the list arrives here without passing the button, so the button's state is
    // checked for both ways.
    if (!m_select->isEnabled())
        return;
    m_canceled = false;
    m_addNewPressed = false;
    accept();
}

void QuickFindDialog::askNew()
{
    if (!m_allowAddNew || searchString().isEmpty())
        return;
    // Both flags are set before accept(), because done() touches them only on a rejection and
    // answer() reads them afterwards.
    m_addNewPressed = true;
    m_canceled = false;
    accept();
}

void QuickFindDialog::done(int result)
{
    // QDialog sends accept, reject and the close box through here, so every way of cancelling
    // resets the flags in one place.
    if (result == QDialog::Rejected) {
        m_canceled = true;
        m_addNewPressed = false;
    }
    // The place must be saved before the base call, which hides the window.
    if (isVisible())
        savePlace();
    QDialog::done(result);
}

void QuickFindDialog::showEvent(QShowEvent* event)
{
    // A dialog shown again must not report the choice of its previous showing.
    m_canceled = true;
    m_addNewPressed = false;
    QDialog::showEvent(event);
    m_text->setFocus();
    m_text->selectAll();
    // The search comes last because it moves the focus itself: to the hits when it finds some,
    // otherwise back to the text.
    if (!searchString().isEmpty())
        search();
}

bool QuickFindDialog::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_text) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down
            && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            // The key is swallowed even when there are no hits to enter, so the text box does not
            // see it.
            enterHits();
            return true;
        }
        // Only the selection is added here; the event goes on to the text box, which needs it to
        // take the focus.
        if (event->type() == QEvent::FocusIn)
            selectAllSoon(m_text);
    }
    return QDialog::eventFilter(object, event);
}

void QuickFindDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange)
        return;
    // Worked out afresh from the layout and the title, so a shorter title lowers the minimum
    // again. If 320 pixels are needed, a window 280 wide grows to 320 and one 400 wide keeps its
    // width.
    const int needed = std::max(std::max(minimumSizeHint().width(), MinWidthTwips / TwipsPerPixel),
                                titleBarWidth(this, windowTitle()));
    setMinimumWidth(needed);
    if (width() < needed)
        resize(needed, height());
}

void QuickFindDialog::restorePlace()
{
    const std::optional<int> left = placesetting::read(QfLeftKey), top = placesetting::read(QfTopKey);
    const std::optional<int> width = placesetting::read(QfWidthKey), height = placesetting::read(QfHeightKey);
    // Size and position are restored independently, each only when both of its values were stored.
    // The size goes first because placing the window below uses size().
    if (width && height)
        resize(std::max(*width / TwipsPerPixel, minimumWidth()), std::max(*height / TwipsPerPixel, minimumHeight()));
    if (left && top)
        screenplace::place(this, QRect(QPoint(*left, *top) / TwipsPerPixel, size()));
}

void QuickFindDialog::savePlace()
{
    placesetting::write(QfLeftKey, x());
    placesetting::write(QfTopKey, y());
    placesetting::write(QfWidthKey, width());
    placesetting::write(QfHeightKey, height());
}

// ---------------------------------------------------------------- the grid's and the header's quick find

grid::QuickFindAnswer runQuickFind(const grid::QuickFindRequest& request)
{
    QuickFindDialog dialog(UIGlobal::boxOwner());
    dialog.setWindowTitle(request.caption);
    dialog.setFieldName(request.field, request.fieldCaption);
    dialog.setFilter(request.filter);
    dialog.setFromRegister(request.fromRegister);
    // Field, filter and register flag are set by now, as this call builds the columns, applies the
    // filter and finds the start record. The text follows but is searched only when exec() shows
    // the window.
    dialog.setDataOB(request.rows, request.startId);
    dialog.setSearchString(request.searchText);
    dialog.setAllowAddNew(request.allowAddNew);
    dialog.exec();
    return dialog.answer();
}

void installQuickFind()
{
    // The grid side calls the dialog through this replaceable function, so it needs no knowledge
    // of the dialog class.
    grid::quickFindDialog() = runQuickFind;
}

}  // namespace qel::search
