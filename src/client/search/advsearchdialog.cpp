/*
 * Runs one modal search dialog that the program keeps and reuses. A caller's request sets field
 * names, filter, rows and groups before the dialog opens; a search turns the criteria into a
 * server statement, a filter over the register's own rows, or a query to an external source, and
 * puts the rows found into the hits view. The current hit's bookmark leads back to its record in
 * m_result, so ID() has to be asked before release() drops the rows. Members m_data, m_result,
 * m_filterBase and m_sources carry the state between these steps, and most changes to them are
 * followed by emptyHits() or showResult().
 */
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
#include "shared/selectsoon.h"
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

// storePlace() writes under these keys and placeFromSettings() reads them; a changed key makes the
// place kept so far unreachable.
const QString AsLeftKey = QStringLiteral("ASLeft");
const QString AsTopKey = QStringLiteral("ASTop");
const QString AsWidthKey = QStringLiteral("ASWidth");
const QString AsHeightKey = QStringLiteral("ASHeight");
// The design size and the least size of the simple mode, in twips.
constexpr int AsDesignWidthTwips = 5895;
constexpr int AsDesignHeightTwips = 4905;
// Wider than the design width of 5895, so a first run without kept settings opens at the least
// width and not at the design width.
constexpr int AsMinWidthTwips = 6000;
constexpr int AsMinHeightTwips = 3015;

// A QPointer turns null by itself when the dialog is deleted, also when its parent deletes it, so
// advSearchDialog() can tell that a new one is needed.
QPointer<AdvSearchDialog>& keptDialog()
{
    static QPointer<AdvSearchDialog> dialog;
    return dialog;
}

// The mouse pointer shows the hourglass while it lives.
struct WaitPointer {
    WaitPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QGuiApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, and each set needs exactly one restore; a copy would restore a
    // second time and take away someone else's pointer.
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

// Where the dialog goes: the kept place and simple-mode size (never below
// its least size), else over the middle of the main window or the screen.
void placeFromSettings(QDialog& dialog)
{
    // Kept and design sizes are twips and become pixels here. Where a pixel is 15 twips, the
    // design size gives 393 by 327, and expandedTo() then lifts the width to at least 400, the
    // least width of 6000 twips.
    const int width = placesetting::read(AsWidthKey).value_or(AsDesignWidthTwips) / TwipsPerPixel;
    const int height = placesetting::read(AsHeightKey).value_or(AsDesignHeightTwips) / TwipsPerPixel;
    const QSize size = QSize(width, height).expandedTo(dialog.minimumSize());
    const std::optional<int> left = placesetting::read(AsLeftKey), top = placesetting::read(AsTopKey);
    QPoint at;
    // Both coordinates must be there; one alone is ignored and the dialog is centred.
    if (left && top) {
        at = QPoint(*left, *top) / TwipsPerPixel;
    } else {
        const QWidget* over = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
        const QRect area = over ? over->geometry() : screenplace::availableAt(QPoint());
        at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    screenplace::place(&dialog, QRect(at, size));
}

// Keeps the place and the height of the simple mode (detailedExtra: what the
// detailed mode adds): the next run starts there and the detailed mode adds its rows.
void storePlace(const QDialog& dialog, int detailedExtra)
{
    try {
        placesetting::write(AsLeftKey, dialog.x());
        placesetting::write(AsTopKey, dialog.y());
        placesetting::write(AsWidthKey, dialog.width());
        // The height is reduced because each dialog is placed in simple mode first; keeping the
        // full height would make it grow by the extra rows from one run to the next.
        placesetting::write(AsHeightKey, dialog.height() - detailedExtra);
    } catch (const Error&) {
        reportIgnoredError();  // the place of the last time stays
    }
}

}  // namespace

// The order matters: the controls exist before they are connected or given texts, and the minimum
// size is worked out before the placing, which reads it as the lower bound.
AdvSearchDialog::AdvSearchDialog(QWidget* parent) : QDialog(parent)
{
    installCloseKey(this);
    m_bug.Register(QStringLiteral("frmAdvSearch"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    m_ui.build(*this);
    connectControls();
    // The program keeps the dialog: its texts follow a switch of the language.
    LanguageNotice::showAndFollow(this, [this] { m_ui.applyTexts(m_showDetailed); });
    m_ui.records->setText(QLatin1String(DefaultRecordsMax));
    applyVisibility();
    fieldsEnable();
    applyMinimumSize();
    placeFromSettings(*this);
}

AdvSearchDialog::~AdvSearchDialog()
{
    // The rows are let go while the dialog's members still exist; the child widgets themselves are
    // deleted later, in the base class destructor.
    m_ui.hits->close();
}

// --- the controls ---------------------------------------------------------------------------------------------------

void AdvSearchDialog::connectControls()
{
    for (const AdvSearchControls::Row& row : m_ui.rows) {
        connect(row.text, &QLineEdit::textChanged, this, [this] {
            Proc p(m_bug, QStringLiteral("frmAdvSearch.txSearch_Change"), Proc::LocalTop);
            p.run([&] {
                fieldsEnable();
                // Typing a new criterion moves Enter from Select back to Search, so that Enter
                // runs the changed search instead of taking an old hit.
                if (m_ui.search->isEnabled()) {
                    m_ui.select->setDefault(false);
                    m_ui.search->setDefault(true);
                }
            });
        });
        // The signal activated comes from the user's choice alone, so filling the field lists by
        // code does not run this.
        connect(row.field, qOverload<int>(&QComboBox::activated), this, [this] {
            Proc p(m_bug, QStringLiteral("frmAdvSearch.cmbField_Click"), Proc::LocalTop);
            p.run([&] { fieldsEnable(); });
        });
        // Unlike the field list, a connector also reports changes made by code, since it decides
        // whether later rows may be filled.
        connect(row.connector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            Proc p(m_bug, QStringLiteral("frmAdvSearch.cmbAndOr_Click"), Proc::LocalTop);
            p.run([&] { fieldsEnable(); });
        });
    }
    connect(m_ui.registers, qOverload<int>(&QComboBox::activated), this, [this](int index) { chooseRegister(index); });
    connect(m_ui.search, &QPushButton::clicked, this, [this] { search(); });
    connect(m_ui.select, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_ui.cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_ui.mode, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("frmAdvSearch.cmdSimple_Click"), Proc::LocalTop);
        p.run([&] { setShowDetailed(!m_showDetailed); });
    });
    connect(m_ui.hits, &HitsView::chosen, this, [this] {
        if (m_ui.select->isEnabled())
            accept();
    });
}

QString AdvSearchDialog::displayName(const QString& field) const
{
    // A source's fields are listed by their display names already.
    if (m_sources.active())
        return field;
    // Without rows there is no server to translate with, and the raw field name is shown.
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
        // Blank entries are dropped and the rest trimmed: " Code, ,Name" gives Code and Name.
        for (const QString& e : m_fieldsList.split(QLatin1Char(',')))
            if (!e.trimmed().isEmpty())
                entries << e.trimmed();
        // An empty list leaves the rows' field lists as they were.
        if (entries.isEmpty())
            return;
        std::vector<std::pair<QString, QVariant>> items;
        for (const QString& e : entries)
            items.emplace_back(displayName(e), e);
        // The entry to preselect is the first of the list as the caller ordered it, given by its
        // raw name, not the first by display name.
        m_ui.fillFieldLists(items, entries.first());
    });
}

void AdvSearchDialog::rebuildColumns()
{
    if (m_sources.active()) {
        // The source's display fields: caption and the field of its rows.
        m_ui.hits->setColumns(m_sources.columns());
        return;
    }
    // The first field first, then the others as listed.
    QStringList fields;
    if (!m_fieldName.trimmed().isEmpty())
        fields << m_fieldName.trimmed();
    for (const QString& e : m_fieldsList.split(QLatin1Char(','))) {
        const QString f = e.trimmed();
        // The comparison ignores case, so the leading field is not shown twice: field "Name" with
        // the list "Code,name,ID" gives the columns Name, Code, ID.
        if (!f.isEmpty() && !fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    }
    // This query is never run; it serves only to work out under which name the result holds each
    // field, so it needs neither a row limit nor a structure resolver.
    const AdvSearchQuery names(collectSearch(0), nullptr);
    // Rows from a statement and the register's own rows can name the same field differently. The
    // answer depends on m_result, so it has to be set or reset before the columns are rebuilt.
    const bool fromStatement = m_result && m_result != m_filterBase;
    std::vector<HitsColumn> columns;
    for (const QString& f : fields)
        columns.push_back({names.resultField(f, fromStatement), displayName(f)});
    m_ui.hits->setColumns(columns);
}

// --- what the caller sets --------------------------------------------------------------------------------------------

void AdvSearchDialog::setFilter(const QString& filter)
{
    // search() chooses its way by this: empty means a statement sent to the server, anything else
    // means filtering the register's own rows.
    m_filter = filter;
}

void AdvSearchDialog::setFieldName(const QString& name)
{
    // The caller's value is kept apart from the working one, which a source replaces;
    // loadOwnFields() brings it back.
    m_callerFieldName = name;
    m_fieldName = name;
    // The name stands in for the list only while there is none; a list from an earlier use stays
    // until setFieldsList() replaces it.
    if (m_fieldsList.isEmpty())
        setFieldsList(name);
    rebuildColumns();
    // The columns have just changed, so the same rows are opened again at the row that was
    // current.
    if (m_result)
        m_ui.hits->open(m_result, m_ui.hits->currentBookmark());
}

void AdvSearchDialog::setFieldsList(const QString& list)
{
    m_callerFieldsList = list;
    m_fieldsList = list;
    loadFieldLists();
}

// Prepares the dialog for another register and leaves it with empty hits. Rows already read are
// dropped only when their type differs from the new one, so the register's own rows can serve
// again.
void AdvSearchDialog::setDataOB(const ds::CachePtr& data)
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.DataOB"));
    p.run([&] {
        m_ui.hits->close();
        const QString type = data ? data->TypeName() : QString();
        // Type names are compared without regard to case. Null data has an empty type name, which
        // drops rows of any named type.
        if (m_result && m_resultType.compare(type, Qt::CaseInsensitive) != 0)
            m_result.reset();
        if (m_filterBase && m_filterBase->TypeName().compare(type, Qt::CaseInsensitive) != 0)
            m_filterBase.reset();
        m_data = data;
        // The external article sources of the type, asked each time; each
        // use starts in the own register.
        m_ui.registers->clear();
        clsPlugMan* man = clsPlugMan::program();
        if (man && data && man->Load_ExtArticles(data)) {
            m_ui.registers->addItem(QStringLiteral("<QEL>"));
            for (const QString& name : man->ExtArticleNames())
                m_ui.registers->addItem(name);
            m_ui.registers->setCurrentIndex(0);
            // With the own register as the sole entry there is nothing to choose.
            m_ui.registers->setEnabled(m_ui.registers->count() > 1);
            m_showRegs = true;
        } else {
            m_sources.clear();
            m_showRegs = false;
        }
        // A source left active by the last use would still supply the fields, columns and ids, so
        // the caller's own fields are restored before the lists are filled.
        if (m_sources.active())
            loadOwnFields();
        // Visibility goes first, because the minimum size is taken from the layout of the controls
        // that show.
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
        // Null keeps the groups given before; release() is what drops them.
        if (groups)
            m_groups = groups;
        m_ui.group->clear();
        if (!m_groups)
            return;
        // The blank entry with id 0 stands for no group, and IDGroup() answers 0 for it.
        m_ui.group->addItem(QStringLiteral(" "), 0);
        // The loop below moves the cursor of a cache the caller also holds, so its row is
        // remembered and set again at the end. A cursor that was on no row has nothing to go back
        // to.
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
        fillSorted(m_ui.group, std::move(items));
        // The chosen entry is looked up by its text, because sorting has moved the entries away
        // from the order they were read in. Without a match the blank entry is chosen.
        m_ui.group->setCurrentIndex(chosen.isEmpty() ? 0 : m_ui.group->findText(chosen));
        if (onRow)
            m_groups->setBookmark(saved);
    });
}

// Decides whether the button that switches the mode shows; the mode itself is set by
// setShowDetailed().
void AdvSearchDialog::setShowSimple(bool on)
{
    m_showSimple = on;
    applyVisibility();
}

// Holds until the next setDataOB(), which sets the flag anew from the sources it finds.
void AdvSearchDialog::setShowRegs(bool on)
{
    m_showRegs = on;
    applyVisibility();
}

// The height the window now owes to the detailed mode: 0 in simple mode, otherwise the later
// criterion rows plus the group row if that is in use.
int AdvSearchDialog::detailedExtra() const
{
    if (!m_showDetailed)
        return 0;
    return m_ui.criterionRowsExtra() + (m_showGroup ? m_ui.groupRowExtra(*this) : 0);
}

void AdvSearchDialog::setShowDetailed(bool on)
{
    if (on != m_showDetailed) {
        // Worked out here and not by detailedExtra(), which would answer 0 while the simple mode
        // is still on.
        const int extra = m_ui.criterionRowsExtra() + (m_showGroup ? m_ui.groupRowExtra(*this) : 0);
        m_showDetailed = on;
        applyVisibility();
        // The minimum has to drop before the window shrinks, since resize() does not go below it.
        applyMinimumSize();
        resize(width(), height() + (on ? extra : -extra));
    }
    fieldsEnable();
}

void AdvSearchDialog::setShowGroup(bool on)
{
    if (on == m_showGroup)
        return;
    // Measured before the flag changes. The window height follows only in detailed mode, because
    // the simple mode does not show the group row.
    const int extra = m_ui.groupRowExtra(*this);
    m_showGroup = on;
    applyVisibility();
    applyMinimumSize();
    if (m_showDetailed)
        resize(width(), height() + (on ? extra : -extra));
}

void AdvSearchDialog::setSearchString(const QString& text)
{
    m_ui.rows[0].text->setText(text);
}

void AdvSearchDialog::applyVisibility()
{
    m_ui.applyVisibility(m_showDetailed, m_showGroup, m_showRegs, m_showSimple);
}

void AdvSearchDialog::applyMinimumSize()
{
    // A change of visibility only marks the layout as outdated; activating it makes the minimum
    // read next fit the controls now shown.
    layout()->activate();
    const QSize fromLayout = layout()->minimumSize();
    // The title bar's width counts too, so that a long caption is not cut off; changeEvent() comes
    // back here when the title or font changes.
    const int width = std::max({AsMinWidthTwips / TwipsPerPixel, fromLayout.width(), titleBarWidth(this, windowTitle())});
    const int height = std::max(AsMinHeightTwips / TwipsPerPixel + detailedExtra(), fromLayout.height());
    setMinimumSize(width, height);
}

void AdvSearchDialog::fieldsEnable()
{
    m_ui.enableRows(m_data != nullptr);
}

// --- search ---------------------------------------------------------------------------------------------------------

AdvSearch AdvSearchDialog::collectSearch(int top) const
{
    AdvSearch s;
    s.objectType = m_data ? m_data->TypeName() : QString();
    for (const QString& e : m_fieldsList.split(QLatin1Char(',')))
        if (!e.trimmed().isEmpty())
            s.fields << e.trimmed();
    s.orderField = m_fieldName.trimmed();
    s.rows = m_ui.criteria();
    s.detailed = m_showDetailed;
    // IDGroup() gives 0 in simple mode, so a group chosen earlier but now hidden does not narrow
    // the search.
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
        // Entry 0 is the own register. A source that cannot be chosen falls back to it, and
        // setting the index by code does not emit activated, so this method is not entered again.
        if (index <= 0 || !loadSourceFields(m_ui.registers->itemText(index))) {
            if (index > 0)
                m_ui.registers->setCurrentIndex(0);
            loadOwnFields();
        }
    });
}

void AdvSearchDialog::loadOwnFields()
{
    // The source is left first, because displayName() and rebuildColumns() ask whether one is
    // active. The result is reset before emptyHits() for the same reason: the columns depend on
    // it.
    m_sources.leave();
    m_fieldName = m_callerFieldName;
    m_fieldsList = m_callerFieldsList;
    m_result.reset();
    emptyHits();
    loadFieldLists();
}

bool AdvSearchDialog::loadSourceFields(const QString& name)
{
    // A refusal returns before anything is changed here; chooseRegister() then restores the own
    // fields.
    if (!m_sources.choose(name))
        return false;
    const QStringList criteria = m_sources.criteriaFields();
    m_fieldsList = criteria.join(QLatin1Char(','));
    // value(0) gives an empty name when the source offers no criteria, and search() then returns
    // without searching.
    m_fieldName = criteria.value(0);
    m_result.reset();
    emptyHits();
    loadFieldLists();
    return true;
}

void AdvSearchDialog::searchSource()
{
    // In simple mode just the first row counts, though the hidden rows may still hold text. The
    // callback turns a displayed field into the source's field.
    const QString condition = sourceCondition(m_ui.criteria(), m_showDetailed ? CriterionRows : 1,
                                              [this](const QString& shown) { return m_sources.fieldOf(shown); });
    m_searchCondition = condition;
    if (condition.isEmpty()) {
        docBeep();
        return;
    }
    const std::optional<int> top = AdvSearchQuery::parseTop(m_ui.records->text());
    // No readable number, or one below 1, means 50 rows; 20 stays 20. The own register's search
    // refuses an unreadable number instead.
    const int most = top && *top >= 1 ? *top : 50;
    // No wait pointer: the source's search shows its own progress window
    // with Cancel.
    const ds::CachePtr result = m_sources.search(condition, m_fieldName, most);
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
        if (m_sources.active()) {
            searchSource();
            return;
        }
        try {
            const QString type = m_data->TypeName();
            const std::optional<int> top = AdvSearchQuery::parseTop(m_ui.records->text());
            // An unreadable number of records goes in as 0 for now and is refused further down, so
            // that a mistake in the criteria is reported first.
            const AdvSearchQuery query(collectSearch(top.value_or(0)), structureResolver(m_data, type));
            const AdvCondition condition = query.condition();
            const auto refuse = [&](const QString& message, QLineEdit* at) {
                docMsgBox(message, msgstyle::Exclamation);
                at->setFocus();
                at->selectAll();
            };
            if (!condition.ok()) {
                // An error tied to no row has a negative row number, and the focus then goes to
                // the first row.
                refuse(condition.error, m_ui.rows[std::max(0, condition.errorRow)].text);
                return;
            }
            m_searchCondition = condition.text;
            m_groupJoin = condition.groupJoin;
            // Without any condition the search would ask for the whole register, so it stops with
            // a beep.
            if (condition.text.trimmed().isEmpty()) {
                docBeep();
                return;
            }
            if (!top) {
                refuse(UIStrings::GetUIString(advtext::BadRecordsMax, {Variant(AdvSearchQuery::MaxRows)}),
                       m_ui.records);
                return;
            }
            // With a caller's filter no statement is sent, and the default one just has to pass
            // the check below.
            const AdvStatement statement = m_filter.isEmpty() ? query.statement() : AdvStatement();
            if (!statement.ok()) {
                refuse(statement.error, m_ui.rows[std::max(0, statement.errorRow)].text);
                return;
            }
            // Starts after the checks, so their message boxes appear under the normal pointer, and
            // ends on every way out of the block, exceptions included.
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
                // Both pointers now share one cache, which is how rebuildColumns() knows that
                // these rows did not come from a statement.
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
            // The beep is extra: the error goes on to the surrounding run, which handles it.
            docBeep();
            throw;
        }
    });
}

// Empties the view but not m_result, which callers reset themselves where needed. With no current
// bookmark ID() answers 0, and the disabled Select makes accept() do nothing.
void AdvSearchDialog::emptyHits()
{
    rebuildColumns();
    m_ui.hits->open(nullptr);
    m_ui.hits->setEnabled(false);
    m_ui.select->setEnabled(false);
    m_ui.select->setDefault(false);
}

void AdvSearchDialog::showResult(const ds::CachePtr& result)
{
    rebuildColumns();
    // Stays empty when there is no row to stand on, and the hits then open without a current row.
    Variant first;
    if (result->RecordCount() > 0) {
        result->MoveFirst();
        if (!result->isEOF())
            first = result->Bookmark();
    }
    m_ui.hits->open(result, first);
    const bool any = m_ui.hits->rows() > 0;
    m_ui.hits->setEnabled(any);
    m_ui.select->setEnabled(any);
    // With hits, Enter takes the current one; the focus goes to the list so that the arrow keys
    // work at once.
    if (any) {
        m_ui.search->setDefault(false);
        m_ui.select->setDefault(true);
        m_ui.hits->setFocus();
    } else {
        m_ui.select->setDefault(false);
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
        const Variant at = m_ui.hits->currentBookmark();
        if (at.isEmpty() || at.isNull())
            return 0;
        // The hits view has its own current row, so the result is moved there before a field is
        // read from it.
        m_result->setBookmark(at);
        // A source's found row: the article Select copied.
        if (m_sources.active())
            return m_sources.chosenId();
        return m_result->Field(QStringLiteral("ID")).toLongOr(0);
    });
}

// The group that narrows a search and is reported to the caller: 0 unless the detailed mode with
// its group row is on. chosenGroup() ignores the mode.
int32_t AdvSearchDialog::IDGroup() const
{
    if (m_ui.group->currentIndex() < 0 || !m_showDetailed || !m_showGroup
        || m_ui.group->currentText().trimmed().isEmpty())
        return 0;
    return m_ui.group->currentData().toInt();
}

// Reads the choice even while the row is hidden, so runAdvancedSearch() can carry it over to the
// next use.
int32_t AdvSearchDialog::chosenGroup() const
{
    return m_ui.group->currentIndex() < 0 ? 0 : m_ui.group->currentData().toInt();
}

// Lets go of the rows between uses, while texts, mode and the entries of the group list stay. The
// hits close first, because they show rows of the result.
void AdvSearchDialog::release()
{
    m_ui.hits->close();
    m_result.reset();
    m_filterBase.reset();
    m_data.reset();
    m_groups.reset();
    m_ui.hits->setEnabled(false);
    m_ui.select->setEnabled(false);
    fieldsEnable();
}

void AdvSearchDialog::accept()
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.cmdSelect_Click"), Proc::LocalTop);
    p.run([&] {
        // Double clicks and Enter can also lead here, so the button's state is the one test of
        // whether there is a hit to take.
        if (!m_ui.select->isEnabled())
            return;
        if (m_sources.active() && m_data) {
            // The found article is copied into the searched register.
            const WaitPointer wait;
            // Copying comes before closing: an error thrown here skips done(), and the dialog
            // stays open and still counts as canceled. ID() later reads the copied article's id
            // from m_sources.
            m_sources.copyChosen(m_data->Server(), m_data->TypeName(), m_ui.hits->currentBookmark());
        }
        m_canceled = false;
        done(Accepted);
    });
}

// Qt also comes here when the window is closed by its title bar, so that counts as Cancel.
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
    // The place is read before the base class hides the window; a dialog that is not showing has
    // no place worth keeping.
    if (isVisible())
        storePlace(*this, detailedExtra());
    QDialog::done(result);
}

void AdvSearchDialog::showEvent(QShowEvent* event)
{
    Proc p(m_bug, QStringLiteral("frmAdvSearch.Form_Activate"), Proc::LocalTop);
    p.run([&] {
        // Canceled until accept() says otherwise, so an answer from an earlier use cannot pass for
        // this one.
        m_canceled = true;
        applyMinimumSize();
        QLineEdit* first = m_ui.rows[0].text;
        // Put off until the event loop runs again, so that showing the window does not move the
        // focus afterwards. The field is the timer's context, and the call lapses if it is
        // deleted.
        QTimer::singleShot(0, first, [first] { first->setFocus(); });
        selectAllSoon(first);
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
    if (watched == m_ui.hits && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The hits' current row is chosen by Enter while they have the focus.
        const bool in = event->type() == QEvent::FocusIn;
        // Enter goes to Select only if there is a current hit; when the focus leaves, it returns
        // to Search, provided Search is enabled.
        if (in && m_ui.select->isEnabled() && !m_ui.hits->currentBookmark().isEmpty()) {
            m_ui.search->setDefault(false);
            m_ui.select->setDefault(true);
        } else if (!in) {
            m_ui.select->setDefault(false);
            m_ui.search->setDefault(m_ui.search->isEnabled());
        }
    } else if (event->type() == QEvent::FocusIn) {
        for (const AdvSearchControls::Row& row : m_ui.rows)
            if (watched == row.text)
                selectAllSoon(row.text);
    }
    // The events are only watched, not used up, so the widgets still handle their focus as usual.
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
    // Deleting null is harmless, so this may be called when no dialog was made; the QPointer
    // clears itself afterwards.
    delete keptDialog().data();
}

// The kept dialog carries state between calls, so the order counts. Field name and list come
// before setDataOB(), which may restore them from the caller's values, and everything is set
// before exec(), which returns when the dialog closes.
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
    // The chosen group is read before the call empties the list, so without a group in the request
    // the last choice is found again.
    d.SetGroupOB(request.groups, request.groupId.value_or(d.chosenGroup()));
    // An empty search text leaves the text of the last use in the first row.
    if (!request.searchText.isEmpty())
        d.setSearchString(request.searchText);
    d.exec();
    grid::AdvancedSearchAnswer answer;
    answer.detailed = d.ShowDetailed();
    answer.canceled = d.Canceled();
    // Has to happen before release(), which drops the result the id is read from. After a cancel
    // the id stays unset.
    if (!answer.canceled)
        answer.id = Variant(int(d.ID()));
    answer.groupId = d.IDGroup();
    d.release();
    return answer;
}

}  // namespace qel::search
