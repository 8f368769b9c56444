/*
 * Shows the program's options on five tabs and stores what was changed when OK is pressed. The
 * constructor builds the widgets, then finds out who the user is and what he may change, reads the
 * definitions into m_defs and fills one property sheet per page. Each row carries its definition's
 * ID, through which the checks and the saving find the definition again. Edits stay in the sheets,
 * marked as changed, until accept() writes the database options, hot keys and favourites in one
 * transaction and then this computer's own options. Choices, hot keys and favourites are loaded
 * only when they are first needed.
 */
#include "client/shell/optionsdialog.h"

#include "client/document/forminfo.h"
#include "client/shell/localoptions.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/user_object.h"
#include "shared/closekey.h"
#include "shared/inputbox.h"
#include "shared/msgbox.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"
#include "shared/buttontexts.h"

#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel {

using options::OptionDef;
using options::Page;

namespace {

// The texts of the dialog.
constexpr int kOptionsTitle = 198;
constexpr int kUserTab = 801;
constexpr int kGeneralTab = 802;
constexpr int kEnvironmentTab = 803;
constexpr int kHotKeysTab = 804;
// Tab indexes, which follow from the order of the addTab calls in buildUi(). Tabs 0 to 2 have the
// values of Page, so these two pages come after them.
constexpr int kHotKeysPage = 3;
constexpr int kFavouritesTab = 805;
constexpr int kFavouritesPage = 4;
constexpr int kChooseCommand = 811;
constexpr int kApplying = 813;

// The dialog's place in pixels, in the user's section.
const char* const kPlaceKeys[] = {"OptionsLeft", "OptionsTop", "OptionsWidth", "OptionsHeight"};

QString optionText(int id, const char* english)
{
    return UIStrings::textOr(id, QString::fromUtf8(english));
}

// Types and names come from the definition table, so their case is not relied on.
bool namedAs(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// "NoAutoEdit" -> "No auto edit": a name without a translation in words.
QString wordsOf(const QString& name)
{
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A capital starts a word when a small letter stands before or after it, so a run of
        // capitals stays together: "HTMLView" is split only before the V and becomes "HTML view".
        if (i > 0 && c.isUpper() && (name[i - 1].isLower() || (i + 1 < name.size() && name[i + 1].isLower()))
            && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
        // The first character is kept as it is. A later capital becomes small only when a small
        // letter follows, so the A of "NoAutoEdit" is lowered while the X of "PageX" stays, giving
        // "Page X".
        out += out.isEmpty() ? c : (c.isUpper() && i + 1 < name.size() && name[i + 1].isLower() ? c.toLower() : c);
    }
    return out;
}

// The command of a new favourite, chosen in the program's input box.
std::optional<QString> chooseInInputBox(const QStringList& texts, const QString& first)
{
    auto params = ds::IQELParamsImpl::create();
    const QString item = QStringLiteral("Command");
    std::vector<Variant> entries;
    for (const QString& t : texts)
        entries.push_back(Variant(t));
    // The list of texts goes in as the item's value, and the settings below are attributes of the
    // same item. After the box closes, the chosen text is read back from that item.
    params->setItem(item, Variant(VariantArray::fromList(std::move(entries))));
    params->setItem(item, QStringLiteral("SelectOnly"), Variant(true));
    params->setItem(item, QStringLiteral("Translate"), Variant(false));
    params->setItem(item, QStringLiteral("Label"), Variant(optionText(kChooseCommand, "Choose command:")));
    params->setItem(item, QStringLiteral("DefaultValue"), Variant(first));
    // A box that was not confirmed gives no value at all, which the caller can tell from an empty
    // text.
    if (!showInputBox(params, 1, QString()))
        return std::nullopt;
    return params->text(item);
}

// Definition 12 gets the key "_12" on whichever sheet it stands. selectAsIn() and userChosen()
// rely on this to find the same option on another sheet or after a refill.
QString optionKey(const OptionDef& def)
{
    return QLatin1Char('_') + QString::number(def.id);
}

}  // namespace

QELOptions::QELOptions(Host host, QWidget* parent) : QDialog(parent), m_host(std::move(host))
{
    m_bug.Register(QStringLiteral("QELOptions"));
    Proc p(m_bug, QStringLiteral("QELOptions.Form_Load"));
    setObjectName(QStringLiteral("QELOptions"));
    setWindowTitle(optionText(kOptionsTitle, "Options"));
    // A dialog without minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The widgets must exist before anything is loaded, since loadUsers() fills the combo box and
    // fill() the sheets. The handlers set up here therefore test m_hotKeys and m_favourites, which
    // are created further down.
    buildUi();
    installCloseKey(this);
    p.run([&] {
        m_connection = m_host.session ? m_host.session->QELConnect() : nullptr;
        if (!m_connection)
            return;
        m_me = m_connection->UserID();
        m_chosenUser = m_me;
        // The cast gives null when the connection's functions offer no user administration, and
        // the question about the administrator is then not asked.
        const auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(m_connection->Functions());
        if (users) {
            const ds::ParamsPtr params = ds::IQELParamsImpl::create();
            params->setItem(QStringLiteral("UserName"), Variant(m_connection->UserName()));
            m_admin = users->Execute(QStringLiteral("IsAdmin"), params).isTrue();
        }
        // An administrator may always edit, and the rights are not even queried for him. Others
        // need the ChangeOptions bit among their tool rights.
        m_mayEdit = m_admin || (m_connection->ToolRights(m_me, ds::right::ChangeOptions) & ds::right::ChangeOptions) != 0;
        loadUsers();
        // definition() returns pointers into this vector, so it must not be refilled while one of
        // them is in use.
        m_defs = options::readDefinitions(*m_connection);
    });
    for (const Page page : {Page::General, Page::User, Page::Environment})
        fill(page);
    // The callbacks capture this, so the page object must not outlive the dialog. Questions have
    // No as the default button, so pressing Enter at once changes nothing.
    m_hotKeys = std::make_unique<HotKeyPage>(
        *m_hotKeySheet, m_host.commands ? *m_host.commands : QELCommands::instance(), m_admin,
        [this](const QString& prompt) {
            return message(prompt, msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) == answer::Yes;
        },
        [this](const QString& prompt) { message(prompt, msgstyle::Exclamation); });
    LinkBar::Store store;
    store.connection = m_connection;
    store.userId = m_me;
    m_favourites = std::make_unique<FavouritesPage>(
        *m_favouritesSheet, m_host.commands ? *m_host.commands : QELCommands::instance(), store,
        m_host.chooseCommand ? m_host.chooseCommand : [](const QStringList& texts, const QString& first) {
            return chooseInInputBox(texts, first);
        });
    // Captions change with the right to change options; the buttons always work.
    m_favouritesSheet->setSheetReadOnly(!m_mayEdit);
    // The General page is the administrators'; without the right to change
    // options only this computer's options can be changed.
    sheet(Page::User)->setSheetReadOnly(!m_mayEdit);
    sheet(Page::General)->setSheetReadOnly(!m_mayEdit || !m_admin);
}

QELOptions::~QELOptions() = default;

// The host may supply its own settings store; otherwise the program's shared one is used. All
// reading and writing of local options and of the dialog's place goes through here.
QELSettings& QELOptions::settings() const
{
    return m_host.settings ? *m_host.settings : QELSettings::instance();
}

// Every message of the dialog passes here, so a host that supplies msgBox can answer the questions
// itself without a box being shown by QELMsgBox.
int32_t QELOptions::message(const QString& prompt, int32_t style)
{
    const QString title = optionText(kOptionsTitle, "Options");
    return m_host.msgBox ? m_host.msgBox(prompt, style, title) : QELMsgBox(prompt, style, title);
}

namespace {

// The Favourites page: its sheet above a row of buttons to move, add and
// delete a favourite; the dialog wires them.
struct FavouritesTab {
    QWidget* page = nullptr;
    PropSheet* sheet = nullptr;
    // In the order up, down, add, delete. The index is what the switch in buildUi() compares with
    // MoveUp, MoveDown and Add, so the order here and the cases there must agree.
    std::array<QPushButton*, 4> buttons{};
};

FavouritesTab favouritesTab(QWidget* parent)
{
    FavouritesTab tab;
    tab.page = new QWidget(parent);
    auto* layout = new QVBoxLayout(tab.page);
    tab.sheet = new PropSheet(tab.page);
    tab.sheet->setObjectName(QStringLiteral("OptSheet4"));
    layout->addWidget(tab.sheet);
    auto* buttonRow = new QHBoxLayout();
    const int buttonTexts[] = {807, 808, 809, 810};
    const char* buttonEnglish[] = {"Move up", "Move down", "Add...", "Delete"};
    const char* buttonNames[] = {"cmdUp", "cmdDown", "cmdAdd", "cmdDelete"};
    for (std::size_t i = 0; i < tab.buttons.size(); ++i) {
        auto* button = new QPushButton(optionText(buttonTexts[i], buttonEnglish[i]), tab.page);
        button->setObjectName(QString::fromLatin1(buttonNames[i]));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press one of these instead of OK.
        button->setAutoDefault(false);
        buttonRow->addWidget(button);
        tab.buttons[i] = button;
    }
    layout->addLayout(buttonRow);
    return tab;
}

// Selects in one sheet the option selected in the other, its category opened
// as it is there.
void selectAsIn(const PropSheet& from, PropSheet& to)
{
    // When the other sheet has no row with this key, because the option does not stand on that
    // page, its own selection is left alone.
    const QString key = from.selectedKey();
    if (const PropItem* item = to.find(key)) {
        // Category keys are the category names and so match on both sheets. The category is opened
        // before the row is selected, so that the row is not hidden in a closed one.
        if (item->parent && from.isExpandedKey(item->parent->key))
            to.setExpandedKey(item->parent->key, true);
        to.selectKey(key);
    }
}

}  // namespace

void QELOptions::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("OptTabs"));
    layout->addWidget(m_tabs);

    const int tabTexts[] = {kUserTab, kGeneralTab, kEnvironmentTab};
    const char* english[] = {"User", "General", "Environment"};
    // The index serves as Page value, tab position, index into m_sheets and part of the object
    // name. The two arrays above must therefore keep the order of the Page enumeration.
    for (int i = 0; i < 3; ++i) {
        auto* pageWidget = new QWidget(m_tabs);
        auto* pageLayout = new QVBoxLayout(pageWidget);
        if (i == int(Page::User)) {
            m_users = new QComboBox(pageWidget);
            m_users->setObjectName(QStringLiteral("cbxUsers"));
            pageLayout->addWidget(m_users);
        }
        auto* propSheet = new PropSheet(pageWidget);
        propSheet->setObjectName(QStringLiteral("OptSheet%1").arg(i));
        propSheet->setYesNoTexts(optionText(buttontext::Yes, "Yes"), optionText(buttontext::No, "No"));
        const Page page = Page(i);
        propSheet->setChangeCheck(
            [this, page](const PropItem& item, const QString& value) { return accepts(page, item, value); });
        // Choices are read from the database only when their category is opened, so opening the
        // dialog does not wait for lists nobody looks at. The Environment page has no categories
        // and loads its lists when its tab is first shown.
        propSheet->setCategoryOpening([this, page](PropItem& category) {
            for (const auto& child : category.children)
                loadLists(page, *child);
        });
        pageLayout->addWidget(propSheet);
        m_sheets[std::size_t(i)] = propSheet;
        m_tabs->addTab(pageWidget, optionText(tabTexts[i], english[i]));
    }

    m_hotKeySheet = new PropSheet(m_tabs);
    m_hotKeySheet->setObjectName(QStringLiteral("OptSheet3"));
    // Until the constructor has created m_hotKeys, every change is refused. The hint about closing
    // forms appears only once a change was accepted.
    m_hotKeySheet->setChangeCheck([this](const PropItem& item, const QString& value) {
        if (!m_hotKeys || !m_hotKeys->accepts(item, value))
            return false;
        m_info->setText(optionText(kApplying, "Applying the settings may need forms to be closed or QEL to be restarted."));
        return true;
    });
    m_tabs->addTab(m_hotKeySheet, optionText(kHotKeysTab, "Hotkeys"));

    const FavouritesTab favourites = favouritesTab(m_tabs);
    m_favouritesSheet = favourites.sheet;
    m_favouriteButtons = favourites.buttons;
    m_favouritesSheet->setChangeCheck([this](const PropItem& item, const QString& value) {
        if (!m_favourites || !m_favourites->accepts(item, value))
            return false;
        m_info->setText(optionText(kApplying, "Applying the settings may need forms to be closed or QEL to be restarted."));
        return true;
    });
    for (int i = 0; i < 4; ++i) {
        connect(m_favouriteButtons[std::size_t(i)], &QPushButton::clicked, this, [this, i] {
            if (!m_favourites)
                return;
            switch (i) {
            case MoveUp:
                m_favourites->moveUp();
                break;
            case MoveDown:
                m_favourites->moveDown();
                break;
            case Add:
                m_favourites->add();
                break;
            // The fourth button, Delete.
            default:
                m_favourites->remove();
                break;
            }
        });
    }
    m_tabs->addTab(favourites.page, optionText(kFavouritesTab, "Favourites"));

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(optionText(buttontext::OK, "&OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = buttons->addButton(optionText(buttontext::Cancel, "&Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QELOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QELOptions::reject);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(m_info, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    // Connected only after all tabs are added, because adding the first tab to a QTabWidget
    // already emits currentChanged, at a time when the sheets and pages are not ready.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kFavouritesPage) {
            if (m_favourites && !m_favourites->filled() && !m_favourites->fill())
                for (QPushButton* button : m_favouriteButtons)
                    button->setEnabled(false);   // a list that cannot be read is never stored
            return;
        }
        // Filled on the first visit only; filling again would replace what the user has edited
        // since.
        if (index == kHotKeysPage) {
            if (m_hotKeys && !m_hotKeys->filled())
                m_hotKeys->fill();
            return;
        }
        // The printers are looked up when the page is first shown.
        if (index == int(Page::Environment) && !m_printersLoaded) {
            m_printersLoaded = true;
            for (PropItem* item : sheet(Page::Environment)->properties())
                loadLists(Page::Environment, *item);
        }
        // The option selected on the User or General page stays selected.
        const int other = index == int(Page::User) ? int(Page::General) : int(Page::User);
        if (index == int(Page::Environment) || m_sheets[std::size_t(other)]->selectedKey().isEmpty())
            return;
        selectAsIn(*m_sheets[std::size_t(other)], *m_sheets[std::size_t(index)]);
    });
    // activated is emitted only when the user picks an entry, not by setCurrentIndex().
    // userChosen() can therefore set the old entry back without being called again.
    connect(m_users, &QComboBox::activated, this, [this](int index) { userChosen(index); });
}

void QELOptions::loadUsers()
{
    m_users->clear();
    const QString myName = m_connection->UserName();
    if (m_admin) {
        const ds::RowSet rows = m_connection->readSql(QStringLiteral("SELECT ID, Name FROM QELUser ORDER BY Name"));
        const auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(m_connection->Functions());
        for (const std::vector<Variant>& row : rows.rows) {
            const QString name = row[1].toText();
            // The user's own name is listed without asking. Any other name needs one IsEnabled
            // call, so disabled users are left out, and without user administration no other user
            // is listed.
            bool listed = name.compare(myName, Qt::CaseInsensitive) == 0;
            if (!listed && users) {
                const ds::ParamsPtr params = ds::IQELParamsImpl::create();
                params->setItem(QStringLiteral("UserName"), Variant(name));
                listed = users->Execute(QStringLiteral("IsEnabled"), params).isTrue();
            }
            if (listed)
                m_users->addItem(name, QVariant(int32_t(row[0].toDouble())));
        }
    }
    // Covers everyone who is not an administrator, for whom no list was read, and an administrator
    // missing from the list. Afterwards the user's own ID is always found, so m_chosenIndex is
    // valid.
    if (m_users->findData(QVariant(m_me)) < 0)
        m_users->addItem(myName, QVariant(m_me));
    m_chosenIndex = m_users->findData(QVariant(m_me));
    m_users->setCurrentIndex(m_chosenIndex);
    // Only an administrator sets the options of other users.
    m_users->setEnabled(m_admin);
}

QString QELOptions::caption(const QString& source) const
{
    if (!m_host.session)
        return wordsOf(source);
    const QString translated = m_host.session->Translate(source, lang::Identifiers, UIStrings::UILanguage());
    // A translation equal to its source counts as none, so "NoAutoEdit" is shown as "No auto edit"
    // and not in its raw form.
    if (translated.isEmpty() || translated == source)
        return wordsOf(source);
    // Whatever ConvertCase makes of the first letter is replaced by the capital form of the
    // translation's first letter.
    return text::ConvertCase(Variant(translated), 3).toText().replace(0, 1, translated.left(1).toUpper());
}

// Rebuilds a page from m_defs and the stored values. Edits not yet saved are lost with the old
// rows, so a caller must have dealt with them first, as userChosen() does. Without a connection
// the sheet stays empty.
void QELOptions::fill(Page page)
{
    PropSheet* propSheet = sheet(page);
    propSheet->clear();
    if (!m_connection)
        return;
    QString category;
    for (const OptionDef& def : options::pageOrder(m_defs, page)) {
        // pageOrder() puts the options of a category next to each other, so a heading is due
        // whenever the name changes. Environment options are added without headings.
        if (page != Page::Environment && def.category.compare(category, Qt::CaseInsensitive) != 0) {
            category = def.category;
            propSheet->addCategory(category, caption(category));
        }
        PropItem& item = propSheet->add(optionKey(def), caption(def.name), options::editorKind(def, page));
        item.description = def.description;
        // definition() uses this ID to get from the row back to its definition.
        item.tag = def.id;
        // Each option has a Proc of its own, so an error while reading one value concerns that row
        // and not the whole page.
        Proc p(m_bug, QStringLiteral("QELOptions.Load_OpList"));
        p.setErrorAction(action::Quiet);
        p.run([&] {
            switch (page) {
            case Page::General:
                // User 0 stands for the database as a whole. The empty text as default leaves the
                // value empty when nothing is stored, and the row then shows unsetValue() as its
                // default.
                item.value = m_connection->ReadOption(0, def.category, def.name, Variant(QString())).toText();
                item.defaultValue = options::unsetValue(def);
                break;
            case Page::User: {
                // The empty Variant as default tells an option the user never set from one he did.
                // If he has none and the database holds "Yes", the value stays empty and "Yes"
                // becomes the default shown.
                const Variant own = m_connection->ReadOption(m_chosenUser, def.category, def.name, Variant(), true);
                item.value = own.isEmpty() || own.isNull() ? QString() : own.toText();
                // The database's value, else what an option nobody set stands at.
                item.defaultValue =
                    m_connection->ReadOption(0, def.category, def.name, Variant(options::unsetValue(def))).toText();
                if (options::placement(def.level, page).readOnly) {
                    item.readOnly = true;
                    item.reason = optionText(1400, "Set for the whole database on the General page.");
                }
                break;
            }
            case Page::Environment:
                item.value = options::localValue(settings(), def.name);
                item.defaultValue = options::localDefault(settings(), def.name);
                break;
            }
            // An ID option standing for no row is unset, and shown so.
            if (namedAs(def.type, "ID") && item.value.trimmed() == QLatin1String("0"))
                item.value.clear();
            // No choices are known yet. loadLists() calls this again with them, when an option
            // standing for the first row of its list can show that row.
            item.defaultValue = options::shownDefault(def, item.defaultValue);
        });
    }
}

// Gives null for a category row, for a tag that is no number and for an ID not in m_defs. Callers
// then skip the row or refuse the change.
const OptionDef* QELOptions::definition(const PropItem& item) const
{
    bool ok = false;
    const int32_t id = item.tag.toInt(&ok);
    if (!ok || item.kind == propkind::Category)
        return nullptr;
    for (const OptionDef& def : m_defs)
        if (def.id == id)
            return &def;
    return nullptr;
}

void QELOptions::loadLists(Page page, PropItem& item)
{
    const OptionDef* def = definition(item);
    // choicesSet keeps a list from being read again each time its category is opened.
    if (!def || item.kind != propkind::List || item.choicesSet || !m_connection)
        return;
    options::ChoiceSources sources;
    sources.translate = [this](const QString& t) {
        return m_host.session ? m_host.session->Translate(t, lang::Identifiers, UIStrings::UILanguage()) : t;
    };
    sources.printers = m_host.printers ? m_host.printers : [] { return QPrinterInfo::availablePrinterNames(); };
    const options::Choices choices = options::listChoices(*def, *m_connection, sources);
    PropSheet* propSheet = sheet(page);
    // Without choices the row is locked, so no value can be entered that was never compared with
    // the list. The reason, if there is one, is handed to the sheet.
    if (!choices.broken.isEmpty() || choices.captions.isEmpty()) {
        propSheet->setRowReadOnly(item.key, true, choices.broken);
        return;
    }
    // A row's ID or a field's text is chosen from the list only.
    const bool listOnly = choices.noBlank || namedAs(def->type, "ID") || namedAs(def->type, "Field")
                          || namedAs(def->type, "Printers");
    item.defaultValue = options::shownDefault(*def, item.defaultValue, &choices);
    propSheet->setChoices(item.key, choices.captions, choices.values, listOnly);
}

// The sheet asks here before it takes over a new value; false keeps the old one. Nothing is stored
// yet.
bool QELOptions::accepts(Page page, const PropItem& item, const QString& value)
{
    if (page == Page::General && !m_admin)
        return false;
    const OptionDef* def = definition(item);
    if (!def)
        return false;
    // A blank entry passes, since it means that the option is unset. Any other text must be
    // accepted by historyLength(); the user is told that the range is 0 to 32767, so 40000 is out.
    if (page == Page::Environment && namedAs(def->name, options::kHistoryLen) && !value.trimmed().isEmpty()
        && !options::historyLength(value)) {
        message(optionText(1401, "The history length must be a number from 0 to 32767."), msgstyle::Exclamation);
        return false;
    }
    // Records only that a colour was edited. m_coloursSaved is set separately, when saveLocal()
    // has stored one.
    if (page == Page::Environment && item.kind == propkind::Colour)
        m_coloursChanged = true;
    m_info->setText(optionText(kApplying, "Applying the settings may need forms to be closed or QEL to be restarted."));
    return true;
}

// Only the User page is asked, because it alone is refilled when another user is chosen.
bool QELOptions::userEdits() const
{
    for (const PropItem* item : sheet(Page::User)->properties())
        if (item->changed)
            return true;
    return false;
}

void QELOptions::userChosen(int index)
{
    if (index == m_chosenIndex || index < 0)
        return;
    if (userEdits()) {
        const QString name = m_users->itemText(m_chosenIndex);
        const int32_t answer = message(
            optionText(1402, "The options of %1 were changed. Save the changes first?").arg(name),
            msgstyle::YesNoCancel | msgstyle::Question);
        // Cancel, a closed box or a failed save sets the combo box back and keeps the edits. Yes
        // goes on after a successful save, and No goes on at once, whereupon fill() drops the
        // edits.
        if (answer == answer::Cancel || answer == answer::None
            || (answer == answer::Yes && !saveDatabase(Page::User, false))) {
            m_users->setCurrentIndex(m_chosenIndex);
            return;
        }
    }
    m_chosenIndex = index;
    // Must not change before the save above, because saveDatabase() writes the User page's values
    // to m_chosenUser.
    m_chosenUser = m_users->itemData(index).toInt();
    PropSheet* user = sheet(Page::User);
    const QString selected = user->selectedKey();
    // Notes the open categories before fill() clears the sheet. The rows of a category follow one
    // another, so comparing with the last key noted is enough to list each category once.
    std::vector<QString> open;
    for (const PropItem* item : user->properties())
        if (item->parent && user->isExpandedKey(item->parent->key)
            && (open.empty() || open.back() != item->parent->key))
            open.push_back(item->parent->key);
    fill(Page::User);
    for (const QString& key : open)
        user->setExpandedKey(key, true);
    user->selectKey(selected);
}

// With both set, the User and General pages, the hot keys and the favourites are written and only
// has no effect; otherwise just the page named by only. All of it is one transaction, so either
// everything is stored or nothing. Without a connection there is nothing to write, and the result
// is true.
bool QELOptions::saveDatabase(Page only, bool both)
{
    if (!m_connection)
        return true;
    Proc p(m_bug, QStringLiteral("QELOptions.SaveSettings"));
    QString failed;
    QString reason;
    bool archive = false;
    bool favouritesSaved = false;
    m_connection->BeginTrans();
    try {
        for (const Page page : {Page::User, Page::General}) {
            if (!both && page != only)
                continue;
            for (const PropItem* item : sheet(page)->properties()) {
                const OptionDef* def = item->changed ? definition(*item) : nullptr;
                if (!def)
                    continue;
                // Set before each write, so that after an error it holds the caption of the entry
                // that caused it.
                failed = caption(def->name);
                if (page == Page::User) {
                    m_connection->WriteOption(m_chosenUser, def->category, def->name, Variant(item->value), true);
                } else {
                    // A cleared Date or ID option is stored for the database as "0", not as an
                    // empty text. For an ID, fill() turns that "0" back into an empty value.
                    const bool zero = item->value.isEmpty() && (namedAs(def->type, "Date") || namedAs(def->type, "ID"));
                    m_connection->WriteOption(0, def->category, def->name,
                                              Variant(zero ? QStringLiteral("0") : item->value), false);
                }
                archive = archive || namedAs(def->name, "ShowArchiveRegisters") || namedAs(def->name, "ShowArchivePersons");
            }
        }
        // Only written here. The hot keys take effect through apply() after the commit, so a
        // rollback cannot leave the program with keys that were not stored.
        if (both && m_hotKeys) {
            failed = optionText(kHotKeysTab, "Hotkeys");
            m_hotKeys->write(*m_connection);
        }
        if (both && m_favourites && m_favourites->changed()) {
            failed = optionText(kFavouritesTab, "Favourites");
            // save() reports failure by its result. Throwing turns that into the same path as any
            // other error, so the options already written are rolled back too.
            if (!m_favourites->save())
                throw Error(int32_t(0x80004005), QStringLiteral("QELOptions.SaveSettings"),
                            optionText(1412, "The favourites cannot be stored."));
            favouritesSaved = true;
        }
        // Inside the try block, so a failing commit is rolled back and reported like a failing
        // write.
        m_connection->CommitTrans();
    } catch (const Error& e) {
        // Taken before the rollback, so that an error there cannot replace the reason shown to the
        // user.
        reason = e.description();
        try {
            m_connection->RollbackTrans();
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
    if (!reason.isNull()) {
        message(optionText(1403, "The option \"%1\" was not saved, and no other option of the database was: %2")
                    .arg(failed, reason),
                msgstyle::Exclamation);
        return false;
    }
    // Done only after the commit: after a failed save the rows are still marked, and the next OK
    // writes them again. A page that was not part of this save keeps its marks.
    for (const Page page : {Page::User, Page::General})
        if (both || page == only)
            for (PropItem* item : sheet(page)->properties())
                item->changed = false;
    // Told only now, when the new archive options are really in the database and can be read
    // again.
    if (archive)
        FormInfo::archiveSettingsStale() = true;
    if (both && m_hotKeys)
        m_hotKeys->apply();
    if (favouritesSaved && m_host.linkBarChanged)
        m_host.linkBarChanged();
    return true;
}

// Writes the changed options of the Environment page to the settings store, outside the database
// transaction. Each has its own Proc, and a row whose write throws stays marked as changed.
void QELOptions::saveLocal()
{
    for (PropItem* item : sheet(Page::Environment)->properties()) {
        const OptionDef* def = item->changed ? definition(*item) : nullptr;
        if (!def)
            continue;
        Proc p(m_bug, QStringLiteral("QELOptions.SaveSettings"));
        p.setErrorAction(action::Quiet);
        p.run([&] {
            const bool colour = item->kind == propkind::Colour;
            if (options::saveLocal(settings(), def->name, item->value, colour) && colour)
                m_coloursSaved = true;
            item->changed = false;
        });
    }
}

bool QELOptions::save()
{
    // The database goes first: if it refuses, the local options are left unwritten as well and the
    // dialog stays open with all edits.
    if (!saveDatabase(Page::User, true))
        return false;
    saveLocal();
    return true;
}

void QELOptions::accept()
{
    if (!save())
        return;
    QDialog::accept();
}

// QDialog's accept() and reject() both end here, so the place is kept after OK and after Cancel.
// It is read before the base class hides the window.
void QELOptions::done(int result)
{
    keepPlace();
    QDialog::done(result);
}

void QELOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing restores the stored place; a dialog hidden and shown again stays
    // where the user moved it.
    if (!m_placed) {
        m_placed = true;
        restorePlace();
    }
}

void QELOptions::restorePlace()
{
    QELSettings& s = settings();
    bool ok[4] = {false, false, false, false};
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        v[i] = s.Value(QString::fromLatin1(kPlaceKeys[i]), Variant(QString())).toInt(&ok[i]);
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QPoint centre = over ? over->geometry().center() : QPoint();
    const QRect available = screenplace::availableAt(centre);
    // The size without a stored one: what the layout asks for, but at least 72 average characters
    // by 30 lines. With characters of 7 pixels and lines of 16, that is 504 by 480.
    QSize size = sizeHint().expandedTo(QSize(fontMetrics().averageCharWidth() * 72, fontMetrics().height() * 30));
    // Size and position are judged apart, and each counts only as a pair. A stored width of 600
    // with a height of 0 gives the default size, while a valid left and top are still used.
    if (ok[2] && ok[3] && v[2] > 0 && v[3] > 0)
        size = QSize(v[2], v[3]).expandedTo(minimumSizeHint());
    QRect place(QPoint(), size);
    if (ok[0] && ok[1])
        place.moveTopLeft(QPoint(v[0], v[1]));
    else
        place.moveCenter(over ? centre : available.center());
    screenplace::place(this, place, available);
}

void QELOptions::keepPlace()
{
    const QRect g = geometry();
    const int v[4] = {g.left(), g.top(), g.width(), g.height()};
    QELSettings& s = settings();
    // Each value has its own try block, so one that cannot be written does not keep the others
    // from being stored. The order of v must match kPlaceKeys.
    for (int i = 0; i < 4; ++i) {
        try {
            s.setValue(QString::fromLatin1(kPlaceKeys[i]), Variant(v[i]));
        } catch (const Error&) {
            reportIgnoredError();   // a store that cannot be written keeps no place
        }
    }
}

}  // namespace qel
