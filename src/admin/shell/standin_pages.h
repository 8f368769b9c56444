// The pages that stand in for those not built yet: the database tab shows
// which database is open (or how to name one), the other tabs stay empty.
#pragma once

#include "admin/shell/admin_page.h"

class QLabel;

namespace qel::admin {

class AdminDatabase;

class EmptyPage : public AdminPage {
    Q_OBJECT
public:
    explicit EmptyPage(QWidget* parent = nullptr);

protected:
    void load() override {}
};

class DatabaseInfoPage : public AdminPage {
    Q_OBJECT
public:
    explicit DatabaseInfoPage(AdminDatabase& db, QWidget* parent = nullptr);
    void setLanguage() override;
    QString text() const;

protected:
    void load() override { setLanguage(); }
    void showEvent(QShowEvent* event) override;

private:
    AdminDatabase& m_db;
    QLabel* m_label = nullptr;
};

}  // namespace qel::admin
