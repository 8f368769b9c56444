// The shortcut properties dialog of the navigator: a new shortcut of a
// folder (started from a model shortcut) or an existing one, with its name,
// form, shortcut type (the types the form allows) and its saved filter,
// order, report and default data of the form's type. Viewing writes
// nothing: a reference the user cannot see is kept and shown as not visible.
// Saving writes the one row through the connection, where the folder rights
// decide; a refusal is told and nothing is written.
#pragma once

#include "components/dataserver/server/connection.h"

#include <QtWidgets/QDialog>

#include <memory>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace qel::design {

class ShortcutPropsDialog : public QDialog {
    Q_OBJECT
public:
    struct Request {
        std::shared_ptr<ds::QELConnect> connection;
        int32_t folderId = 0;
        int32_t shortcutId = 0;   // new: the model (0 none)
        bool isNew = false;
        bool locked = false;
        std::function<QString(const QString& type)> translate;   // a data type in the user's language
    };
    explicit ShortcutPropsDialog(Request request, QWidget* parent = nullptr);
    ~ShortcutPropsDialog() override;

    // Reads the shortcut, the forms and the type's saved entries and fills the lists.
    void loadObjects();
    // Writes the shortcut row; false when nothing was written (told to the user).
    bool saveShortcut();
    int32_t shortcutId() const { return m_shortcutId; }

    QLineEdit* nameBox() const { return m_name; }
    QComboBox* forms() const { return m_forms; }
    QComboBox* dataType() const { return m_dataType; }
    QComboBox* types() const { return m_types; }
    QComboBox* filters() const { return m_filters; }
    QComboBox* orders() const { return m_orders; }
    QComboBox* reports() const { return m_reports; }
    QComboBox* defaultData() const { return m_defaultData; }
    QPushButton* okButton() const;

private:
    struct FormRow {
        int32_t id = 0;
        QString name;
        QString type;
        int32_t mask = 0;
        bool system = false;
    };
    void formChosen();
    void fillTypes();
    void fillSaved(QComboBox* box, int filterType, int32_t keep);
    void fillReports(int32_t keep);
    void updateOk();
    void setLocked(bool on);
    static int32_t chosen(const QComboBox* box);

    Request m_request;
    int32_t m_shortcutId;
    QString m_typeName;    // the chosen form's data type (untranslated)
    int32_t m_mask = 0;
    int32_t m_type = 1;
    std::vector<FormRow> m_formRows;
    QLineEdit* m_name;
    QComboBox* m_forms;
    QComboBox* m_dataType;
    QComboBox* m_types;
    QComboBox* m_filters;
    QComboBox* m_orders;
    QComboBox* m_reports;
    QComboBox* m_defaultData;
    QDialogButtonBox* m_buttons;
};

// A form or report name as the lists show it: a system row's (QELIndex
// beginning "QEL") in proper case per part between points, any other in
// upper case.
QString shownName(const QString& name, const QString& qelIndex);

// The rows of a system table read through the connection, under the
// server's read rights (filter and order in the suite's SQL).
ds::RowSet rowsOf(ds::QELConnect& c, const QString& type, const QStringList& fields, const QString& filter,
                  const QString& order = QString());

}  // namespace qel::design
