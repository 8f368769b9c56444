// The small SQL window of the database page ("Open SQL..."): a statement of
// the suite's SQL run on the open database through the data server, under
// the administrator's rights (the server's gate decides what may run). A
// query shows its rows in a table (at most kShownRows), any other statement
// the number of rows it changed; a refusal or an error shows the server's
// reason and changes nothing.
#pragma once

#include <QtWidgets/QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qel::admin {

class AdminDatabase;

class SqlWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShownRows = 1000;

    explicit SqlWindow(AdminDatabase& db, QWidget* parent = nullptr);

    QPlainTextEdit* statementBox() const { return m_statement; }
    QPushButton* runButton() const { return m_run; }
    QTableWidget* resultTable() const { return m_result; }
    QLabel* statusLine() const { return m_status; }

    // Runs the statement of the box (the Run button, Ctrl+Return).
    void run();

private:
    void showQuery(const QString& sql);

    AdminDatabase& m_db;
    QLabel* m_statementLabel = nullptr;
    QPlainTextEdit* m_statement = nullptr;
    QPushButton* m_run = nullptr;
    QTableWidget* m_result = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace qel::admin
