// A new database with the reports and saved sets the output dialogs list,
// its administrator logged on as the program does (the dialogs find the
// session by its server ID), and the way a test acts on a modal dialog while
// it runs.
#pragma once

#include "../data/data_fixture.h"
#include "support/modal_drive.h"

#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

#include <functional>

class QLineEdit;

namespace outputtest {

template <class Base>
class ReportsOf : public Base {
protected:
    void SetUp() override;

    // Adds a report row; answers its ID.
    int32_t addReport(const QString& name, const QString& type, const QString& description = QString(),
                      const QString& qelIndex = QString(), bool hidden = false, const QString& subType = QString());
    // Adds a GRFilter row of the type (0 filter, 1 default-data set, 2 order); answers its ID.
    int32_t addSaved(const QString& name, const QString& type, int filterType);
    // Writes a report row's definition; reads it back (empty when none).
    void storeDefinition(int32_t id, const QByteArray& bytes);
    QByteArray storedDefinition(int32_t id);

    QString m_db;
    qel::DataGlobalsPtr m_admin;
    int16_t m_server = 0;
};

using ReportsTest = ReportsOf<datatest::BackendTest>;
using ReportsLookBase = ReportsOf<datatest::DataTest>;

// The report subsystem installed for a test (installReports): the message
// box keeps its prompts; the report hooks, the designer and the user's tool
// rights are put back afterwards.
class ReportHooksTest : public ReportsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QStringList m_messages;
    int32_t m_toolRights = 0;
};

// The tests of form-definition files: the texts in English, the output
// library's document hooks installed (and taken back), a folder of files.
class FormFilesTest : public ReportsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir m_dir;

private:
    int m_language = 0;
};

// Runs start (which shows a modal dialog) and, once the dialog is the
// active modal window, drive on it (support/modal_drive.h).
using qeltest::whileShown;

// Replaces a line box's text as a user does: a click, Ctrl+A, Delete, then
// the keys (letters beyond ASCII come as the key's text, having no key code).
void typeInto(QLineEdit* box, const QString& text);

}  // namespace outputtest
