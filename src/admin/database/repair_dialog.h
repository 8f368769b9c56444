// The repair options dialog of the database page: a list of the repair
// steps the open database's kind offers, each with a check box showing the
// stored choice (system option Repair_Database/<name>, absent is false). OK
// stores every row's check mark and accepts; Cancel stores nothing. The
// logon before an upgrade shows it without the row UpdateOnRepair.
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QListWidget;
class QPushButton;

namespace qel::admin {

class AdminDatabase;

namespace repair {
// The rows a kind offers (ds::dbkind::), in the dialog's order.
QStringList optionsFor(int kind, bool hideUpdateOnRepair);
// A step's caption in the program's language (the name itself for no step).
QString stepCaption(const QString& name);

// The Repair button: the dialog, then (when UpdateOnRepair is chosen and
// the database is not opened without updates) the upgrade, then the
// server's RepairDatabase; "cmdOpenDatabase" and 378 only when every chosen
// step succeeded, else 379 with the server's reason, which names the step
// that failed. True when repaired.
bool run(AdminDatabase& db, bool noUpgrade, QWidget* parent);
}  // namespace repair

class RepairDialog : public QDialog {
    Q_OBJECT
public:
    RepairDialog(const ds::ServerPtr& server, bool hideUpdateOnRepair, QWidget* parent = nullptr);

    QListWidget* optionList() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The option names of the rows, in order.
    QStringList optionNames() const;

private:
    void store();

    ds::ServerPtr m_server;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qel::admin
