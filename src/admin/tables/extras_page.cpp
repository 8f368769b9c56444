/*
 * Runs an options page with a list of stored extras beside an editor for the selected one. Rows
 * come from m_store; the list items keep just id and category, and showSelected reads the row
 * again by id to fill the editor. saveItem writes the editor back, and cancelEditing drops what
 * was typed; both end in showSelected. The state lives in m_adding (a new item not yet stored) and
 * m_modified (unsaved typing), while m_quiet and m_moving keep the page's own changes to boxes and
 * list from being taken for the user's.
 */
#include "admin/tables/extras_page.h"

#include "admin/shell/admin_main.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "platform/error.h"
#include "shared/sectiontree.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin {

namespace {

// Column 0 keeps the row's id under this role and column 1 its category, as the kind text on show
// changes with the language.
constexpr int kIdRole = Qt::UserRole;

// The text box shows lines ended by LF; the rows keep CR LF.
QString shownText(QString stored)
{
    // The pairs must go first: "a CR LF b" becomes "a LF b" here, but replacing single CRs first
    // would turn it into "a LF LF b".
    stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    stored.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return stored;
}

// Expects bare LF line ends, as toPlainText gives them; a CR LF in the input would come out as CR
// CR LF.
QString storedText(QString shown)
{
    shown.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return shown;
}

}  // namespace

ExtrasPage::ExtrasPage(AdminDatabase& db, QWidget* parent)
    : AdminPage(pagehears::CloseDatabase, parent), m_db(db), m_store(db)
{
    setObjectName(QStringLiteral("QELExtrasProp"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwExtras"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->header()->setStretchLastSection(false);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("cmdAdd"));
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("cmdDelete"));

    m_item = new QFrame(this);
    m_item->setObjectName(QStringLiteral("frItem"));
    m_item->setFrameShape(QFrame::StyledPanel);
    m_nameLabel = new QLabel(m_item);
    m_nameLabel->setObjectName(QStringLiteral("lblName"));
    m_name = new QLineEdit(m_item);
    m_name->setObjectName(QStringLiteral("txtName"));
    m_script = new QComboBox(m_item);
    m_script->setObjectName(QStringLiteral("cmbScript"));
    m_typeLabel = new QLabel(m_item);
    m_typeLabel->setObjectName(QStringLiteral("lblType"));
    m_type = new QComboBox(m_item);
    m_type->setObjectName(QStringLiteral("cmbType"));
    m_memo = new QPlainTextEdit(m_item);
    m_memo->setObjectName(QStringLiteral("txtMemo"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_ok = new QPushButton(m_item);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel = new QPushButton(m_item);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_nameLabel->setBuddy(m_name);
    m_typeLabel->setBuddy(m_type);

    auto* grid = new QGridLayout(m_item);
    grid->addWidget(m_nameLabel, 0, 0);
    // The name box and the script list share one place.
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_script, 0, 1);
    grid->addWidget(m_typeLabel, 1, 0);
    grid->addWidget(m_type, 1, 1);
    grid->addWidget(m_memo, 2, 0, 1, 2);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(m_ok);
    okRow->addWidget(m_cancel);
    grid->addLayout(okRow, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_delete);
    listButtons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addWidget(m_item, 3);

    // The two widgets in the shared cell must not show together; the name box has it until
    // showSelected or kindChosen picks by kind.
    m_script->hide();
    // This also fires when code moves the current item, so such moves are wrapped in m_moving.
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem* before) { currentChanged(item, before); });
    // textChanged fires for setPlainText too; m_quiet keeps a fill by code from counting as
    // typing.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_quiet)
            typed(false);
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        if (!m_quiet && !m_name->isHidden())
            typed(true);
    });
    // activated fires on a choice by the user and not on setCurrentIndex, so no m_quiet test is
    // needed.
    connect(m_script, &QComboBox::activated, this, [this] {
        if (m_adding)
            m_ok->setEnabled(scriptChosen());
    });
    connect(m_type, &QComboBox::activated, this, [this] { kindChosen(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addItem(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteItem(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { saveItem(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelEditing(); });

    setEditing(false);
    // Nothing is selected yet. These two lines must follow setEditing(false), which turns Delete
    // on.
    m_item->setEnabled(false);
    m_delete->setEnabled(false);
    setLanguage();
}

ExtrasPage::~ExtrasPage() = default;

// Relabels the widgets in place instead of loading again, so the selection and unsaved typing
// survive a change of language.
void ExtrasPage::setLanguage()
{
    m_add->setText(adminText(admintext::ExtrasAdd));
    m_delete->setText(adminText(admintext::ExtrasDelete));
    m_ok->setText(adminText(admintext::OK));
    m_cancel->setText(adminText(admintext::Cancel));
    m_nameLabel->setText(adminText(admintext::ExtrasName));
    m_typeLabel->setText(adminText(admintext::ExtrasType));
    m_list->setHeaderLabels({adminText(admintext::ExtrasNameColumn), adminText(admintext::ExtrasTypeColumn)});
    // The kind texts follow the language; their item data stay.
    for (int i = 0; i < m_type->count(); ++i)
        m_type->setItemText(i, adminText(m_type->itemData(i).toInt() == extras::UserScript ? admintext::UserScript
                                                                                             : admintext::ExternalArticles));
    // scriptChosen compares with the NoScript text of the current language, so entry 0 has to
    // change along with it.
    if (m_script->count() > 0)
        m_script->setItemText(0, adminText(admintext::NoScript));
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        item->setText(1, kindText(item->data(1, kIdRole).toString()));
    }
}

void ExtrasPage::load()
{
    loadExtras();
}

void ExtrasPage::release()
{
    m_store.release();
}

// Spontaneous show events come from the window system, as when a minimised window is restored, and
// do not count as choosing the page.
void ExtrasPage::showEvent(QShowEvent* event)
{
    AdminPage::showEvent(event);
    // A page chosen again starts from the stored values; an entry in
    // progress (which keeps the tabs locked) is never dropped here.
    if (event->spontaneous() || m_adding || m_modified)
        return;
    cancelEditing();
}

// A category of neither kind appears as its stored text, so the row can still be recognised in the
// list.
QString ExtrasPage::kindText(const QString& category) const
{
    switch (extras::kindOf(category)) {
    case extras::ArticleSource:
        return adminText(admintext::ExternalArticles);
    case extras::UserScript:
        return adminText(admintext::UserScript);
    default:
        return category;
    }
}

// The constructor appends the item to m_list, which owns it from then on.
QTreeWidgetItem* ExtrasPage::addListItem(const extras::Row& row)
{
    auto* item = new QTreeWidgetItem(m_list, {row.name, kindText(row.category)});
    item->setData(0, kIdRole, row.id);
    item->setData(1, kIdRole, row.category);
    return item;
}

// Fills the list, then the scripts, then the kinds. The scripts have to come before the kinds,
// because m_noScripts decides which kinds are offered.
void ExtrasPage::loadExtras()
{
    // Keeps currentChanged from asking about changes, or showing a row, while the items are being
    // destroyed.
    m_moving = true;
    m_list->clear();
    m_moving = false;
    m_script->clear();
    m_type->clear();
    m_script->addItem(adminText(admintext::NoScript), 0);
    setQuietly(m_name, QString());
    setQuietly(m_memo, QString());
    m_list->setHeaderLabels({adminText(admintext::ExtrasNameColumn), adminText(admintext::ExtrasTypeColumn)});
    // The two columns by the list's width (in twips less 550), together wider
    // than the list so it can scroll sideways; never narrower than their titles.
    const int twips = std::max(m_list->viewport()->width(), 300) * 15 - 550;
    // With a viewport of 400 pixels, 400 * 15 - 550 = 5450 twips, which gives columns of 218 and
    // 290 pixels. Anything narrower than 300 pixels counts as 300, so the widths start from at
    // least 158 and 210.
    m_list->setColumnWidth(0, std::max(int(twips * 0.6 / 15), m_list->header()->sectionSizeHint(0)));
    m_list->setColumnWidth(1, std::max(int(twips * 0.8 / 15), m_list->header()->sectionSizeHint(1)));
    // A failing step leaves what was read before it.
    try {
        for (const extras::Row& row : m_store.load())
            addListItem(row);
    } catch (const Error& e) {
        tell(admintext::PageUnread, msgstyle::Exclamation, e.description());
    }
    // The first item becomes current without being shown, since the script and kind lists that
    // showSelected searches are not filled yet.
    if (m_list->topLevelItemCount() > 0) {
        m_moving = true;
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_moving = false;
    }
    // Stays true when reading the scripts fails before one was added, and script settings are then
    // not offered as a kind.
    m_noScripts = true;
    try {
        for (const extras::Script& s : m_store.loadScripts()) {
            m_script->addItem(s.name, s.id);
            m_noScripts = false;
        }
    } catch (const Error& e) {
        tell(admintext::PageUnread, msgstyle::Exclamation, e.description());
    }
    // Entry 0 is therefore the user script or the external articles, depending on the scripts;
    // look a kind up by its item data, not by its index.
    if (!m_noScripts)
        m_type->addItem(adminText(admintext::UserScript), extras::UserScript);
    m_type->addItem(adminText(admintext::ExternalArticles), extras::ArticleSource);
    // A combo box selects the first entry added to it when empty; this undoes that, so no kind
    // looks chosen.
    m_type->setCurrentIndex(-1);
    // The main window may load a page it shows already: the first item is shown.
    if (isVisible())
        cancelEditing();
}

// Puts the earlier value back instead of false, so a call made while m_quiet is already on does
// not end the caller's quiet stretch.
void ExtrasPage::setQuietly(QLineEdit* box, const QString& text)
{
    const bool before = m_quiet;
    m_quiet = true;
    box->setText(text);
    m_quiet = before;
}

void ExtrasPage::setQuietly(QPlainTextEdit* box, const QString& text)
{
    const bool before = m_quiet;
    m_quiet = true;
    box->setPlainText(text);
    m_quiet = before;
}

void ExtrasPage::lockTabs(bool locked)
{
    AdminMainWindow::setTabStripEnabled(this, !locked);
}

// Switched on for a new item, where the list is locked too; typing in an existing item goes
// through typed() and leaves the list usable. OK is not enabled here, since it waits for input.
// Switching off enables Delete even with nothing selected, so callers follow with showSelected or
// set it themselves.
void ExtrasPage::setEditing(bool on)
{
    lockTabs(on);
    m_add->setEnabled(!on);
    m_delete->setEnabled(!on);
    m_list->setEnabled(!on);
    m_cancel->setEnabled(on);
    m_type->setEnabled(on);
    m_script->setEnabled(on);
    m_typeLabel->setEnabled(on);
    if (!on)
        m_ok->setEnabled(false);
}

// Zero stands for no kind chosen, which saveItem refuses.
int ExtrasPage::chosenKind() const
{
    return m_type->currentIndex() < 0 ? 0 : m_type->currentData().toInt();
}

bool ExtrasPage::scriptChosen() const
{
    return m_script->currentIndex() >= 0
           && m_script->currentText().compare(adminText(admintext::NoScript), Qt::CaseInsensitive) != 0;
}

// Empties the boxes before reading, so a failed read or a row no longer stored does not leave the
// previous item's text under this one. It does not reset m_modified; that has to be settled before
// the call.
void ExtrasPage::showSelected()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item) {
        m_delete->setEnabled(false);
        m_item->setEnabled(false);
        return;
    }
    m_delete->setEnabled(true);
    m_item->setEnabled(true);
    setQuietly(m_memo, QString());
    setQuietly(m_name, QString());
    std::optional<extras::Row> row;
    try {
        row = m_store.find(item->data(0, kIdRole).toInt());
    } catch (const Error&) {
        qel::reportIgnoredError();   // the item shows empty
    }
    if (!row)
        return;
    const bool before = m_quiet;
    m_quiet = true;
    const int kind = extras::kindOf(row->category);
    // A kind the list does not offer (scripts' settings while there are no
    // scripts) is shown as its text, with no entry chosen.
    m_type->setPlaceholderText(kindText(row->category));
    // findData gives -1 for a kind not offered; that clears the choice and lets the placeholder
    // text appear.
    m_type->setCurrentIndex(m_type->findData(kind));
    if (kind == extras::ArticleSource) {
        m_script->hide();
        m_name->show();
        m_name->setText(row->name);
    } else if (kind == extras::UserScript) {
        m_name->hide();
        m_script->show();
        // The match takes the whole name without regard to case. A name not in the list gives -1
        // and falls back to entry 0, the NoScript entry.
        const int found = m_script->findText(row->name, Qt::MatchFixedString);
        m_script->setCurrentIndex(found > 0 ? found : 0);
    } else {
        // A row of another kind can be read here but not edited.
        m_item->setEnabled(false);
    }
    m_memo->setPlainText(shownText(row->value));
    m_quiet = before;
}

// Say A has unsaved changes and the user clicks B. A is made current again, because saveItem
// writes to the current item, and the question follows. Yes saves A and No drops its changes,
// after which B is selected and shown; on Cancel or a refused save, A stays with its changes.
void ExtrasPage::currentChanged(QTreeWidgetItem* item, QTreeWidgetItem* before)
{
    if (m_moving)
        return;
    if (m_modified && before) {
        // Back to the item with the changes while the user is asked about them.
        m_moving = true;
        m_list->setCurrentItem(before);
        m_moving = false;
        if (!changesSettled())
            return;
        m_moving = true;
        m_list->setCurrentItem(item);
        m_moving = false;
    }
    showSelected();
}

// True means nothing unsaved is left and the caller may go on; false means the user cancelled or
// the save did not succeed.
bool ExtrasPage::changesSettled()
{
    if (!m_modified)
        return true;
    switch (ask(adminText(admintext::ExtrasSaveChangesAsk), msgstyle::YesNoCancel | msgstyle::Question)) {
    case answer::Yes:
        return saveItem();
    case answer::No:
        cancelEditing();
        return true;
    default:
        return false;
    }
}

// Typing in the memo enables OK even with a blank name or no script chosen, so saveItem checks
// both again.
void ExtrasPage::typed(bool nameBox)
{
    m_modified = true;
    m_ok->setEnabled(nameBox ? !m_name->text().trimmed().isEmpty() : true);
    m_cancel->setEnabled(true);
    // Changes not saved keep the user on this page until OK or Cancel.
    lockTabs(true);
}

void ExtrasPage::addItem()
{
    if (!changesSettled())
        return;
    setEditing(true);
    m_item->setEnabled(true);
    // No kind is chosen when the list is empty or the selected row's kind is not offered;
    // otherwise the new item starts with the kind on show.
    if (m_type->currentIndex() < 0 && m_type->count() > 0)
        m_type->setCurrentIndex(0);
    // Both flags must be set before kindChosen below, which does nothing unless adding and fills
    // in the template only while nothing is modified.
    m_adding = true;
    m_modified = false;
    // A new item names nothing yet, in either of its two forms.
    setQuietly(m_name, QString());
    m_script->setCurrentIndex(0);
    setQuietly(m_memo, QString());
    kindChosen();
    m_type->setFocus();
}

// Until something is typed, each change of kind swaps in that kind's template; after that the text
// is kept and just the name box and script list trade places.
void ExtrasPage::kindChosen()
{
    if (!m_adding)
        return;
    // Without this, filling in the template would count as typing, and the next change of kind
    // would no longer replace it.
    const bool before = m_quiet;
    m_quiet = true;
    const int kind = chosenKind();
    if (!m_modified)
        m_memo->setPlainText(shownText(extras::templateText(kind)));
    m_name->setVisible(kind != extras::UserScript);
    m_script->setVisible(kind == extras::UserScript);
    m_quiet = before;
}

// Returns true once the row is written. Each refusal returns before the editing state is touched,
// so the user's input stays for another try.
bool ExtrasPage::saveItem()
{
    QTreeWidgetItem* item = m_list->currentItem();
    // isHidden tells whether the name box was hidden for a script, whatever the visibility of the
    // page itself.
    if (!m_name->isHidden() && m_name->text().trimmed().isEmpty()) {
        QApplication::beep();
        return false;
    }
    // The row is read again before an edit, to learn whether it still exists and which category it
    // has now.
    std::optional<extras::Row> stored;
    if (!m_adding) {
        if (!item)
            return false;
        try {
            stored = m_store.find(item->data(0, kIdRole).toInt());
        } catch (const Error&) {
            qel::reportIgnoredError();   // taken as an item no longer stored
        }
        if (!stored)
            return false;   // gone meanwhile: nothing to write
    }
    // An edit never moves a row to another kind; a new row takes the kind chosen.
    const int kind = m_adding ? chosenKind() : extras::kindOf(stored->category);
    if (kind == 0)
        return false;
    if (m_adding && kind == extras::UserScript && !scriptChosen()) {
        QApplication::beep();
        tell(admintext::ExtrasScriptNeeded, msgstyle::Exclamation);
        return false;
    }
    const QString text = storedText(m_memo->toPlainText());
    if (const int line = unreadableSectionLine(text)) {
        QApplication::beep();
        ask(adminText(admintext::ExtrasLineUnreadable,
                      {QString::number(line), m_memo->toPlainText().split(QLatin1Char('\n')).value(line - 1).trimmed()}),
            msgstyle::Exclamation);
        return false;
    }
    // Stays empty when an edited row's script is not in the list, so the NoScript text is never
    // passed on as a name.
    std::optional<QString> name;
    if (kind == extras::ArticleSource)
        name = m_name->text().trimmed();
    else if (scriptChosen())
        name = m_script->currentText();
    std::optional<extras::Row> saved;
    try {
        // An id of 0 marks a new row.
        saved = m_store.save(m_adding ? 0 : stored->id, extras::categoryOf(kind), name, text);
    } catch (const Error& e) {
        tell(admintext::ExtrasNotSaved, msgstyle::Exclamation, e.description());
        return false;
    }
    if (!saved)
        return false;
    setEditing(false);
    if (m_adding) {
        // m_modified may still be set here, and currentChanged would then ask about changes that
        // were just saved.
        m_moving = true;
        m_list->setCurrentItem(addListItem(*saved));
        m_moving = false;
    } else {
        // Takes the values the store returned, not those in the boxes.
        item->setText(0, saved->name);
        item->setText(1, kindText(saved->category));
        item->setData(1, kIdRole, saved->category);
    }
    m_adding = false;
    m_modified = false;
    m_list->setFocus();
    showSelected();
    return true;
}

// Also serves as the general reset after loading, deleting and showing the page. Reading the
// selected row again restores the kind and boxes that adding an item had changed.
void ExtrasPage::cancelEditing()
{
    setEditing(false);
    m_adding = false;
    m_modified = false;
    m_list->setFocus();
    showSelected();
}

void ExtrasPage::deleteItem()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item) {
        QApplication::beep();
        return;
    }
    // Counted from 1, so that 0 can mean no item is left. Deleting the last of three gives 3 > 2,
    // so item 2 is selected next; deleting the first keeps 1, where the following item has moved
    // up.
    int position = m_list->indexOfTopLevelItem(item) + 1;
    // Taking an item out moves the current item, which must not reach currentChanged before the
    // new selection is made.
    m_moving = true;
    if (ask(adminText(admintext::DeleteItemAsk), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
        == answer::Yes) {
        try {
            // takeTopLevelItem hands the item over to the caller, hence the delete; it stays in
            // the list unless the store reports the row removed.
            if (m_store.remove(item->data(0, kIdRole).toInt()))
                delete m_list->takeTopLevelItem(position - 1);
        } catch (const Error& e) {
            tell(admintext::ExtrasNotDeleted, msgstyle::Exclamation, e.description());
        }
    }
    if (position > m_list->topLevelItemCount())
        --position;
    setQuietly(m_name, QString());
    setQuietly(m_memo, QString());
    // With no item left the current item is cleared, and showSelected, reached through
    // cancelEditing, then disables Delete and the editor.
    m_list->setCurrentItem(position > 0 ? m_list->topLevelItem(position - 1) : nullptr);
    m_moving = false;
    // What is shown now is what is stored.
    cancelEditing();
}

}  // namespace qel::admin
