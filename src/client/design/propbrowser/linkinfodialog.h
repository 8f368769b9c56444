// LinkInfoDialog: the editor of a layout item's link information (which form,
// and optionally which of the user's navigator shortcuts, opens when the user
// follows the item's link, and as what kind of window). It edits a copy of
// the item's LinkInfo: three lists, the user's shortcuts to forms of the
// link's target type, the forms of that type and the form kind. OK writes
// the choices into the copy; the caller hands the copy to the layout object.
//
// The rows are read through the connection of the target (the forms of the
// type, and the shortcuts in the folders the user has rights in), with the
// server's read rights. Without a target only the kind list is offered.
#pragma once

#include "components/layout/linkinfo.h"

#include <QtWidgets/QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QPushButton;

namespace qel::ds {
class QELConnect;
}

namespace qel::design {

// The object type a link leads to and the connection its forms are read through.
struct LinkTarget {
    std::shared_ptr<ds::QELConnect> connection;
    QString type;
    bool valid() const { return connection && !type.isEmpty(); }
};

// The name a form is listed under: its name proper-cased for a system form
// (index beginning with "QEL"), else upper-cased, followed by " (index)"
// when it has an index.
QString composedFormName(const QString& qelIndex, const QString& name);

class LinkInfoDialog : public QDialog {
    Q_OBJECT
public:
    // The values of the kind list.
    enum Kind : int32_t { ListKind = 1, DocumentKind = 2, MultipageKind = 4, ReportKind = 8 };

    explicit LinkInfoDialog(QWidget* parent = nullptr);
    ~LinkInfoDialog() override;

    // Keeps a copy of the link and fills the lists; canceled() is true again.
    void setLinkInfo(const std::shared_ptr<layout::LinkInfo>& info);
    // The edited copy.
    std::shared_ptr<layout::LinkInfo> linkInfo() const { return m_info; }
    // No "List" kind (nor list shortcuts); report links only.
    void setNoLists(bool on) { m_noLists = on; }
    void setRepOnly(bool on) { m_repOnly = on; }
    // The link's target; setting it fills the lists.
    void setTarget(const LinkTarget& target);
    bool canceled() const { return m_canceled; }

    QComboBox* shortcuts() const { return m_shortcuts; }
    QComboBox* forms() const { return m_forms; }
    QComboBox* kinds() const { return m_kinds; }
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;

    void accept() override;
    void reject() override;

private:
    struct FormRow {
        int32_t id = 0;
        QString qelIndex;
        QString dxCode;
    };
    struct ShortcutRow {
        int32_t id = 0;
        int32_t formId = 0;
        QString qelIndex;
        int32_t type = 0;
    };
    void fill();
    void fillKinds();
    void selectKind(int32_t value);
    void readForms();
    void readShortcuts();
    void shortcutChosen(int index);
    bool shortcutSelected() const;

    QComboBox* m_shortcuts;
    QComboBox* m_forms;
    QComboBox* m_kinds;
    QDialogButtonBox* m_buttons;
    std::shared_ptr<layout::LinkInfo> m_info;
    LinkTarget m_target;
    std::vector<FormRow> m_formRows;       // by the form list's item data (an index here)
    std::vector<ShortcutRow> m_shortcutRows;
    bool m_noLists = false;
    bool m_repOnly = false;
    bool m_canceled = true;
};

}  // namespace qel::design
