/*
 * The page turns the option definitions of the open database's kind into rows of a property sheet
 * and writes edited rows back. load picks the definitions and fillSheet builds one row for each,
 * keyed by its index in m_defs; loadLookups and saveOptions use that key to get back from a row to
 * its definition. The sheet and m_defs must therefore change together. Every save that was tried,
 * failed or not, ends in fillSheet, so the sheet then shows what is stored.
 */
#include "admin/tables/options_page.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/option_captions.h"
#include "shared/namecaptions.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/dates_frame.h"
#include "admin/tables/field_summary.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/propsheet.h"
#include "shared/uiglobal.h"

#include <QtCore/QDate>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin {

OptionsPage::OptionsPage(AdminDatabase& db, QWidget* parent) : AdminPage(pagehears::CloseDatabase, parent), m_db(db)
{
    setObjectName(QStringLiteral("QELOptionsProp"));
    m_dates = new DatesFrame(db, this);
    m_options = new QGroupBox(this);
    m_options->setObjectName(QStringLiteral("frOptions"));
    m_systemLabel = new QLabel(m_options);
    m_systemLabel->setObjectName(QStringLiteral("lblSysOptions"));
    m_userLabel = new QLabel(m_options);
    m_userLabel->setObjectName(QStringLiteral("lblUserOptions"));
    m_system = new PropSheet(m_options);
    m_system->setObjectName(QStringLiteral("OptSheetG"));
    // No option is kept per user on this page: the user sheet stays empty.
    m_user = new PropSheet(m_options);
    m_user->setObjectName(QStringLiteral("OptSheetU"));
    m_user->setSheetReadOnly(true);
    m_users = new QTreeWidget(m_options);
    m_users->setObjectName(QStringLiteral("UsersListView"));
    m_users->setRootIsDecorated(false);
    m_users->setHeaderHidden(true);
    m_save = new QPushButton(m_options);
    m_save->setObjectName(QStringLiteral("cmdSave"));
    m_restore = new QPushButton(m_options);
    m_restore->setObjectName(QStringLiteral("cmdRestore"));

    auto* grid = new QGridLayout(m_options);
    grid->addWidget(m_systemLabel, 0, 0);
    grid->addWidget(m_userLabel, 0, 1, 1, 2);
    grid->addWidget(m_system, 1, 0);
    grid->addWidget(m_user, 1, 1);
    grid->addWidget(m_users, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_restore);
    grid->addLayout(buttons, 2, 0, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_dates);
    layout->addWidget(m_options, 1);

    // The choice lists wait for the opening of their category, so fillSheet reads no lookup
    // tables.
    m_system->setCategoryOpening([this](PropItem& category) { loadLookups(category); });
    // Any edit makes Restore available; fillSheet turns it off again.
    connect(m_system, &PropSheet::propertyChanged, this, [this] { m_restore->setEnabled(true); });
    connect(m_users, &QTreeWidget::currentItemChanged, this, [this] { m_user->clear(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreClicked(); });
    // Both buttons stay off until load has found a server and an edit was made, respectively.
    m_save->setEnabled(false);
    m_restore->setEnabled(false);
    // Comes last because it sets texts on the widgets created above.
    setLanguage();
}

OptionsPage::~OptionsPage() = default;

// Row 12 gives "_12". The leading "_" is what definitionOf tests to tell an option's key from
// other keys.
QString OptionsPage::keyOf(std::size_t row)
{
    return QLatin1Char('_') + QString::number(row);
}

void OptionsPage::setLanguage()
{
    m_dates->setLanguage();
    m_options->setTitle(adminText(admintext::OtherOptions));
    m_systemLabel->setText(adminText(admintext::SystemOptions));
    m_userLabel->setText(adminText(admintext::UserOptions));
    m_save->setText(adminText(admintext::Save));
    m_restore->setText(adminText(admintext::RestoreOptions));
    m_system->setYesNoTexts(adminText(admintext::Yes), adminText(admintext::No));
}

void OptionsPage::load()
{
    const ds::ServerPtr server = m_db.server();
    // The definitions must be in place before fillSheet runs, as it makes its rows from them.
    // Without a server the list is empty and so is the sheet.
    m_defs = server ? sysoptions::forKind(m_db.databaseType()) : std::vector<sysoptions::Definition>();
    if (server)
        m_dates->loadDates(*server);
    else
        m_dates->clearDates();
    fillSheet();
    loadUsers();
    // Nothing changes while the database lacks its upgrade.
    const bool limited = m_db.limitedAccess();
    // Under limited access the values remain readable; only the dates frame, the editing of the
    // sheet and Save are blocked.
    m_dates->setEnabled(!limited);
    m_system->setSheetReadOnly(limited);
    m_save->setEnabled(server && !limited);
}

void OptionsPage::release()
{
    // The sheet is emptied before m_defs, so no row is left whose key points to a definition that
    // is gone.
    m_system->clear();
    m_users->clear();
    m_dates->clearDates();
    m_defs.clear();
    m_save->setEnabled(false);
    m_restore->setEnabled(false);
}

void OptionsPage::showEvent(QShowEvent* event)
{
    AdminPage::showEvent(event);
    m_system->setFocus();
    // The test is made at each showing of the page, for as long as the database counts as newly
    // set up. Silent mode must not be held up by a question.
    if (m_db.newDatabaseSetup() && !m_db.limitedAccess() && !UIGlobal::silentMode())
        m_dates->askFirstYear();
}

QString OptionsPage::caption(const QString& category, const QString& name) const
{
    // The program's own caption first, then the database's names; a group of
    // two document types ("PDOrder.PDInvoice") shows both.
    const captions::Dictionary dictionary = captions::dictionaryOf(m_db.server());
    // With a name the category serves only to find the program's own caption; the dictionary is
    // asked for the name alone.
    if (!name.isEmpty()) {
        const QString own = optionCaption(category, name);
        return own.isEmpty() ? captions::fieldCaption(name, dictionary) : own;
    }
    QStringList parts = category.split(QLatin1Char('.'));
    // Each part is replaced in place, so one part may take the program's caption and the other the
    // dictionary's; a category without a dot is a single part.
    for (QString& part : parts) {
        const QString own = optionCaption(part);
        part = own.isEmpty() ? captions::tableCaption(part, dictionary) : own;
    }
    return parts.join(QStringLiteral(" > "));
}

// The reverse of keyOf: "_12" gives row 12, while "_x", a negative number or a row past the end
// gives null. The pointer leads into m_defs and holds only until load or release changes that
// list.
const sysoptions::Definition* OptionsPage::definitionOf(const QString& key) const
{
    if (!key.startsWith(QLatin1Char('_')))
        return nullptr;
    bool ok = false;
    const int row = key.mid(1).toInt(&ok);
    return ok && row >= 0 && std::size_t(row) < m_defs.size() ? &m_defs[std::size_t(row)] : nullptr;
}

void OptionsPage::fillSheet()
{
    m_system->clear();
    m_restore->setEnabled(false);
    const auto connection = m_db.connection();
    if (!connection)
        return;
    m_system->setUpdatesEnabled(false);
    QString category;
    for (std::size_t i = 0; i < m_defs.size(); ++i) {
        const sysoptions::Definition& def = m_defs[i];
        // A heading is added when the category differs from that of the row before, so the
        // definitions of one category must stand together. The comparison ignores case, and the
        // first row's spelling is used.
        if (i == 0 || def.category.compare(category, Qt::CaseInsensitive) != 0) {
            category = def.category;
            m_system->addCategory(category, caption(category));
        }
        int kind = sysoptions::sheetKind(def);
        QString value = connection->ReadOption(0, def.category, def.name, Variant(QString())).toText();
        if (kind == propkind::Date) {
            // A stored "45292" becomes "2024-01-01", and a stored "0" becomes empty and keeps its
            // date row. The kind chosen here also decides how saveOptions writes the value: a row
            // turned to text is saved as typed.
            value = sysoptions::dateShown(value);
            if (!value.isEmpty() && !QDate::fromString(value, Qt::ISODate).isValid())
                kind = propkind::Text;   // a stored text that is no date is shown as it is
        }
        const QString key = keyOf(i);
        m_system->add(key, caption(def.category, def.name), kind);
        m_system->setValue(key, value);
        if (def.readOnly)
            m_system->setRowReadOnly(key, true);
    }
    m_system->setUpdatesEnabled(true);
}

void OptionsPage::loadLookups(PropItem& category)
{
    const auto connection = m_db.connection();
    if (!connection)
        return;
    for (const auto& child : category.children) {
        const sysoptions::Definition* def = definitionOf(child->key);
        // Headings and plain options have no list, and a row whose choices are set is not read
        // again, so calling this twice does no harm.
        if (!def || !sysoptions::isLookup(*def) || child->choicesSet || def->table.isEmpty() || def->field.isEmpty())
            continue;
        // An "ID" option stores the ID of the chosen row, a "Field" option the text itself. For a
        // row "Main" with ID 7 the list shows "Main" in both cases, but the value kept is "7" or
        // "Main".
        const bool ids = def->type.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
        // A failed read leaves the row as it was: its stored value, typed.
        try {
            ds::ReadRequest request;
            request.source = def->table;
            request.fields = QStringList{def->field, QStringLiteral("ID")};
            request.order = def->field;
            const ds::RowSet rows = connection->readRows(request);
            if (rows.rows.empty()) {
                // With nothing to choose from, the row is shown empty and locked; the stored value
                // is not changed by this.
                m_system->setRowReadOnly(child->key, true);
                m_system->setValue(child->key, QString());
                continue;
            }
            QStringList captions;
            QStringList values;
            for (const std::vector<Variant>& row : rows.rows) {
                if (row.size() < 2)
                    continue;
                const QString shown = row[0].isNull() ? QString() : row[0].toText();
                captions << shown;
                // The conversion to a whole number keeps decimals out of the text, so it can match
                // the stored ID.
                values << (ids ? QString::number(qlonglong(row[1].toDouble())) : shown);
            }
            m_system->setChoices(child->key, captions, values, true);
            // The stored value is set once more now that the row has its list, since for an "ID"
            // option the value and the text shown differ.
            m_system->setValue(child->key,
                               connection->ReadOption(0, def->category, def->name, Variant(QString())).toText());
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
}

// Only the marks on the rows count; fillSheet clears them, so after a save or a restore this is
// false.
bool OptionsPage::unsavedChanges() const
{
    const std::vector<PropItem*> rows = m_system->properties();
    return std::any_of(rows.begin(), rows.end(), [](const PropItem* item) { return item->changed; });
}

bool OptionsPage::saveOptions()
{
    const auto connection = m_db.connection();
    if (!connection)
        return false;
    std::vector<sysoptions::Change> changes;
    for (PropItem* item : m_system->properties()) {
        const sysoptions::Definition* def = definitionOf(item->key);
        // Unchanged rows are not written, so an option that was never stored does not gain an
        // entry just by being shown.
        if (!def || !item->changed)
            continue;
        QString value = item->value;
        // Dates are kept as day numbers.
        if (item->kind == propkind::Date) {
            // The opposite of what fillSheet showed: "2024-01-01" is written as "45292", and a
            // cleared or unreadable date as an empty text.
            const QDate date = QDate::fromString(value, Qt::ISODate);
            value = date.isValid() ? QString::number(QDate(1899, 12, 30).daysTo(date)) : QString();
        }
        changes.push_back({def->category, def->name, value});
    }
    try {
        // Called even when no row changed; sysoptions::save then still does its tidying of the
        // store balances.
        sysoptions::save(*connection, changes);
    } catch (const Error& e) {
        // Nothing of the save was kept: the stored values are shown again.
        tell(admintext::SaveOptionsFailed, msgstyle::Exclamation, e.description());
        // The administrator's edits are lost here, the ones that were valid included.
        fillSheet();
        return false;
    }
    fillSheet();
    return true;
}

void OptionsPage::saveClicked()
{
    // Save is off while the question is open, so it cannot be pressed a second time. The result of
    // saveOptions is not needed, as it reports a failed save itself.
    m_save->setEnabled(false);
    if (ask(adminText(admintext::SaveOptionsAsk), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
        == answer::Yes)
        saveOptions();
    // The state is worked out anew under the same conditions as in load, not simply switched back
    // on.
    m_save->setEnabled(!m_db.limitedAccess() && m_db.server());
}

void OptionsPage::restoreClicked()
{
    // Edits are dropped without a question.
    fillSheet();
}

void OptionsPage::loadUsers()
{
    m_users->clear();
    m_user->clear();
    const auto connection = m_db.connection();
    if (!connection)
        return;
    try {
        ds::ReadRequest request;
        request.source = QStringLiteral("QELUser");
        request.fields = QStringList{QStringLiteral("ID"), QStringLiteral("Name")};
        request.order = QStringLiteral("Name");
        for (const std::vector<Variant>& row : connection->readRows(request).rows) {
            auto* item = new QTreeWidgetItem(m_users, {row[1].toText()});
            // The ID travels with the item out of sight; only the name is shown.
            item->setData(0, Qt::UserRole, row[0].toText());
        }
    } catch (const Error&) {
        // A failed read leaves the list empty and the rest of the page usable.
        reportIgnoredError();
    }
    if (m_users->topLevelItemCount() > 0)
        m_users->setCurrentItem(m_users->topLevelItem(0));
}

}  // namespace qel::admin
