// Databases of the navigator tests: the server-function tests' database
// (copied for each test) with a few folders, forms, shortcuts and rights
// rows; a navigator over the sessions the logon window would publish; a
// host that records what the navigator asks of the program.
#pragma once

#include "../data/servfunc_fixture.h"

#include "client/navigator/navigator.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

#include <memory>
#include <vector>

namespace navtest {

class FakeHost : public qel::nav::NavigatorHost {
public:
    struct Opened {
        int32_t shortcutId;
        bool furtherInstance;
    };
    void openForm(const qel::FormObjectPtr& what, bool furtherInstance) override
    {
        opened.push_back({what ? what->ShID : 0, furtherInstance});
    }
    void addToLinkBar(const QString& caption, const QString& imageKey, const QString& parameter) override
    {
        linkBar << caption + QLatin1Char('|') + imageKey + QLatin1Char('|') + parameter;
    }
    bool offersImportExport() const override { return true; }
    bool importShortcuts(const qel::nav::ConnectionPtr& c, const qel::ds::ParamsPtr& params) override
    {
        imports.emplace_back(c, params ? params->Item(QStringLiteral("QELTreeID")).toLongOr(-1) : -1);
        return importResult;
    }
    void exportRow(const qel::nav::ConnectionPtr&, const QString& type, int32_t id) override
    {
        exports << type + QLatin1Char(':') + QString::number(id);
    }
    int32_t ask(const QString& prompt, int32_t style) override
    {
        asked << prompt;
        styles.push_back(style);
        return answer;
    }
    bool askText(const QString&, QString& text) override
    {
        if (!description.isEmpty())
            text = description;
        return !description.isEmpty();
    }
    struct Edited {
        int32_t shortcutId;
        bool isNew;
        bool locked;
    };
    bool editShortcut(int16_t, int32_t, int32_t shortcutId, bool isNew, bool locked) override
    {
        edited.push_back({shortcutId, isNew, locked});
        return false;
    }

    std::vector<Opened> opened;
    QStringList linkBar;
    std::vector<std::pair<qel::nav::ConnectionPtr, int32_t>> imports;
    bool importResult = true;
    QStringList exports;
    QStringList asked;
    std::vector<int32_t> styles;
    int32_t answer = 6;   // Yes
    QString description;
    std::vector<Edited> edited;
};

// The ids of the rows a database gets.
struct Rows {
    int32_t sales = 0;       // a user folder with a sub-folder and shortcuts
    int32_t orders = 0;      // the sub-folder of sales
    int32_t registers = 0;   // a system folder (QELIndex "QELRegisters")
    int32_t spare = 0;       // an empty user folder
    int32_t invoiceForm = 0;
    int32_t companyForm = 0;
    int32_t zeta = 0;        // shortcuts of sales: "Zeta" (a document), two "Alpha" and a system one
    int32_t alpha1 = 0;
    int32_t alpha2 = 0;
    int32_t systemShortcut = 0;
};

class NavTest : public sftest::ServFuncTest {
protected:
    void prepare() override;
    void TearDown() override;

    // The folders, forms, shortcuts and the administrator's rights rows
    // (every right, the folders numbered 1..4 after the top level).
    Rows addRows(const qel::DataGlobalsPtr& admin);
    // The user clerk (password "pw"): a rights row for sales (create
    // folders and shortcuts only), orders (every right), registers (none),
    // no top-level row.
    int32_t addClerk();
    // A navigator of the user on the databases (server 1, 2, ...), built.
    qel::nav::QELNavigator& open(const QString& user = QStringLiteral("Admin"),
                                 const QString& password = QStringLiteral("secret"),
                                 const QStringList& more = QStringList());

    QTreeWidgetItem* node(int32_t folderId, int16_t server = 1) const;
    // The texts of the list's items, top to bottom.
    QStringList listTexts() const;
    // Selects the folder as a click would.
    void select(int32_t folderId, int16_t server = 1);
    int rightsRowsOf(int32_t folderId);

    Rows m_rows;
    int32_t m_clerk = 0;
    FakeHost m_host;
    std::unique_ptr<qel::nav::QELNavigator> m_nav;
};

}  // namespace navtest
