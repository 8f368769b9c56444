/*
 * Lets the administrator tick repair steps and then has the server carry them out. The ticks are
 * not returned by the dialog: they are written to the connection's "Repair_Database" options, and
 * run reads UpdateOnRepair back from there. An upgrade, where chosen and allowed, comes before the
 * RepairDatabase function, and the database is reopened after success.
 */
#include "admin/database/repair_dialog.h"

#include "admin/shell/option_captions.h"

#include "admin/database/database_upgrade.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"
#include "shared/commands.h"
#include "shared/msgbox.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

namespace repair {

namespace {

// One step: the option name it is stored under, and whether file databases and server databases
// offer it.
struct OptionRow {
    const char* name;
    bool onFile;
    bool onServer;
};

// The repair steps in the order shown; which kinds offer them.
constexpr OptionRow kRows[] = {
    {"UpdateOnRepair", true, true},      {"FixID", true, true},
    {"Backup", true, false},             {"Compact", true, false},
    {"EnableTableAccess", true, false},  {"UpdateStoreBalance", false, true},
    {"UpdateStatistics", false, true},   {"DeleteReportContents", true, true},
};

}  // namespace

// Falls back to the option's name, so a step without a caption still has a readable row.
QString stepCaption(const QString& name)
{
    const QString caption = optionCaption(QStringLiteral("Repair_Database"), name);
    return caption.isEmpty() ? name : caption;
}

QStringList optionsFor(int kind, bool hideUpdateOnRepair)
{
    // Any kind other than PostgreSQL counts as a file. A file database gets six steps, among them
    // Backup and Compact; PostgreSQL gets five, among them UpdateStatistics. Hiding UpdateOnRepair
    // takes one from either.
    const bool file = kind != ds::dbkind::PostgreSQL;
    QStringList out;
    for (const OptionRow& r : kRows) {
        const QString name = QLatin1String(r.name);
        if (hideUpdateOnRepair && name == QLatin1String("UpdateOnRepair"))
            continue;
        if (file ? r.onFile : r.onServer)
            out << name;
    }
    return out;
}

// Gives true after a completed repair. Cancelling or a missing connection gives false silently; a
// failed upgrade or repair is told to the user first.
bool run(AdminDatabase& db, bool noUpgrade, QWidget* parent)
{
    const ds::ServerPtr server = db.server();
    if (!server || !server->isConnected())
        return false;
    {
        // The block destroys the dialog before the repair starts. By then an accepted dialog has
        // stored the choices.
        RepairDialog dialog(server, false, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    const int32_t told = msgstyle::OKOnly | msgstyle::Exclamation;
    // The database may have closed meanwhile: nothing then.
    const auto c = server->Connection();
    if (!c)
        return false;
    try {
        // The stored choice is consulted only when the caller permits an upgrade and access is not
        // limited; an option not yet stored counts as no.
        if (!noUpgrade && !db.limitedAccess()
            && c->ReadOption(0, QStringLiteral("Repair_Database"), QStringLiteral("UpdateOnRepair"), Variant(false))
                   .isTrue()) {
            // An empty text means the upgrade succeeded. Anything else is the reason, and the
            // repair is not attempted after it.
            const QString failed = upgrade::run(server, QString());
            if (!failed.isEmpty()) {
                ask(adminText(admintext::UpgradeFailed) + QStringLiteral("\r\n") + failed, told);
                return false;
            }
        }
        const Variant answer = c->RunFunction(QStringLiteral("RepairDatabase"), server->NewParams());
        // The function reports by text: "OK" in any case is success, and other text is shown as
        // the reason.
        if (answer.toText().compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0) {
            ask(adminText(admintext::RepairFailed) + QStringLiteral("\r\n") + answer.toText(), told);
            return false;
        }
    } catch (const Error& e) {
        ask(adminText(admintext::RepairFailed) + QStringLiteral("\r\n") + e.description(), told);
        return false;
    }
    // Reopens the database before the success message, so the reopening does not wait for the user
    // to dismiss it.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    ask(adminText(admintext::Repaired), msgstyle::OKOnly | msgstyle::Information);
    return true;
}

}  // namespace repair

RepairDialog::RepairDialog(const ds::ServerPtr& server, bool hideUpdateOnRepair, QWidget* parent)
    : QDialog(parent), m_server(server)
{
    setObjectName(QStringLiteral("frmRepair"));
    setWindowTitle(adminText(admintext::RepairTitle));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstOptions"));
    m_ok = new QPushButton(adminText(admintext::OK), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(adminText(admintext::Cancel), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    const auto c = m_server ? m_server->Connection() : nullptr;
    // The kind decides which steps are listed.
    const int kind = c ? c->DBKind() : ds::dbkind::SQLite;
    for (const QString& name : repair::optionsFor(kind, hideUpdateOnRepair)) {
        const QString shown = repair::stepCaption(name);
        bool checked = false;
        try {
            checked = c->ReadOption(0, QStringLiteral("Repair_Database"), name, Variant(false)).isTrue();
        } catch (const Error&) {
            qel::reportIgnoredError();   // a row whose choice cannot be read shows unticked
            checked = false;
        }
        auto* item = new QListWidgetItem(shown, m_list);
        // The row shows the caption but carries the option name, which store() and optionNames()
        // read back; the caption cannot serve as the key.
        item->setData(Qt::UserRole, name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Every step shown whole, the list as wide as its widest caption.
    m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth()
                            + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // OK leads to store() rather than accept(), so the dialog closes as accepted only once the
    // choices are written.
    connect(m_ok, &QPushButton::clicked, this, [this] { store(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList RepairDialog::optionNames() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->data(Qt::UserRole).toString();
    return out;
}

void RepairDialog::store()
{
    const auto c = m_server ? m_server->Connection() : nullptr;
    // With the connection gone there is nowhere to store the choices, so this ends like Cancel and
    // repair::run stops.
    if (!c) {
        reject();
        return;
    }
    try {
        // Unticked rows are written too, as false, so a step chosen earlier can be switched off.
        // If a row fails, the rows after it are not attempted; pressing OK again goes through all
        // of them from the start.
        for (int i = 0; i < m_list->count(); ++i) {
            const QListWidgetItem* item = m_list->item(i);
            c->WriteOption(0, QStringLiteral("Repair_Database"), item->data(Qt::UserRole).toString(),
                           Variant(item->checkState() == Qt::Checked));
        }
    } catch (const Error& e) {
        // A choice that cannot be stored is told; the dialog stays open.
        ask(e.description(), msgstyle::OKOnly | msgstyle::Exclamation);
        return;
    }
    accept();
}

}  // namespace qel::admin
