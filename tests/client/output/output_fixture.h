// A new database with the reports and saved sets the output dialogs list,
// its administrator logged on as the program does (the dialogs find the
// session by its server ID), and the way a test acts on a modal dialog while
// it runs.
#pragma once

#include "../data/data_fixture.h"
#include "support/modal_drive.h"

#include <QtCore/QMap>

#include <functional>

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

    QString m_db;
    qel::DataGlobalsPtr m_admin;
    int16_t m_server = 0;
};

using ReportsTest = ReportsOf<datatest::BackendTest>;
using ReportsLookBase = ReportsOf<datatest::DataTest>;

// Runs start (which shows a modal dialog) and, once the dialog is the
// active modal window, drive on it (support/modal_drive.h).
using qeltest::whileShown;

}  // namespace outputtest
