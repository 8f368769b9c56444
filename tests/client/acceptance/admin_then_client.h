// Scenarios that begin in the administration program on the test's copy of
// the demo database and go on in the client: the client is not started by
// SetUp, the administration program's texts are English and its logon is in
// place; the database it opened is closed at the end.
#pragma once

#include "client_fixture.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace acctest {

class AdminThenClient : public ClientOnBothBackends {
protected:
    bool logsOnInSetUp() const override { return false; }
    void SetUp() override;
    void TearDown() override;

    // Opens the test's database in the administration program as the demo
    // administrator; the message of a refused open, empty when it opened.
    QString openAsAdmin();
    // Clicks the one row of a list whose text in `column` is `text`; it
    // becomes the current row.
    void clickRow(QTreeWidget* list, const QString& text, int column = 0,
                  Qt::MatchFlags how = Qt::MatchFixedString | Qt::MatchRecursive);
    // Clicks an item of a tree, scrolled into sight; it becomes the current one.
    void clickItem(QTreeWidget* tree, QTreeWidgetItem* item);
    // Clicks into a box and types the text.
    void typeInto(QLineEdit* box, const QString& text);
};

}  // namespace acctest
