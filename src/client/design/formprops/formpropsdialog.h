// The form properties dialog of the data windows ("cmdViewFormProps"): a
// tab widget of the filter, order, features and report pages for the
// window's form. The pages raise their events as signals; the dialog answers
// them through a FormPropsStore and, on OK, writes what the user changed
// into the form descriptor and says what through flags() (1 filter, 2 order,
// 0x10 features; the report choice goes with the descriptor).
#pragma once

#include "client/design/formprops/formpropsstore.h"

#include <QtWidgets/QDialog>

#include <memory>

class QDialogButtonBox;
class QTabWidget;

namespace qel::design {

class FeaturesPage;
class FilterPage;
class ReportPage;

class FormPropsDialog : public QDialog {
    Q_OBJECT
public:
    FormPropsDialog(std::shared_ptr<FormPropsStore> store, ObjectPtr cell, QWidget* parent = nullptr);
    ~FormPropsDialog() override;

    // The tabs of the mode (0-5; see the windows' formPropsMode); false for
    // another mode, which leaves the dialog as it was.
    bool create(int mode, const QString& context);
    int mode() const { return m_mode; }
    bool result() const { return m_result; }
    int32_t flags() const { return m_flags; }

    QTabWidget* tabs() const { return m_tabs; }
    FilterPage* filterPage() const { return m_filter; }
    FilterPage* orderPage() const { return m_order; }
    FeaturesPage* featuresPage() const { return m_features; }
    ReportPage* reportPage() const { return m_report; }
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectFilterPage(FilterPage* page, FormPropsStore::Kind kind);
    void fillPage(QWidget* page);
    void fillFilterPage(FilterPage* page, FormPropsStore::Kind kind);
    void fillFeaturesPage();
    void fillReportPage();
    void updateOk();
    void accepted();
    // Asks before a change for all users; true: go on.
    bool askForAllUsers() const;
    // Runs a store call; a failure is told in the user's words and answers false.
    bool run(const std::function<void()>& work);

    std::shared_ptr<FormPropsStore> m_store;
    ObjectPtr m_cell;
    QTabWidget* m_tabs;
    QDialogButtonBox* m_buttons;
    FilterPage* m_filter;
    FilterPage* m_order;
    FeaturesPage* m_features;
    ReportPage* m_report;
    QList<QWidget*> m_filled;
    int m_mode = 1;
    QString m_context;
    bool m_result = false;
    int32_t m_flags = 0;
};

// Puts the dialog behind the data windows' "cmdViewFormProps", and the
// shortcut properties dialog behind the navigator's (nav::shortcutEditor).
void installFormProps();

}  // namespace qel::design
