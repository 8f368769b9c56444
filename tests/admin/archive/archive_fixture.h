// A live database with a small business (a customer, two invoices with their
// rows, a relation between them, a log entry, options) and its archive, for
// the archive's tests. The live database is copied from one made once.
#pragma once

#include "../../components/dataserver/ds_fixture.h"

#include "components/dataserver/server/archive_link.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>
#include <memory>
#include <utility>

namespace archivetest {

class ArchiveTest : public dstest::DataServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    qel::ds::QELConnect& conn() const { return *admin->Connection(); }
    // A row written through the server as the administrator; its ID.
    int32_t insert(const QString& type, std::initializer_list<std::pair<const char*, qel::Variant>> values);
    // The archive made at archiveLocation: on SQLite by the data server, on
    // PostgreSQL as the page makes it (the cluster's superuser typed as the
    // server login). Fails the test when it fails.
    void makeArchive();
    // The archive made at archivePath and opened (fails the test when refused).
    std::unique_ptr<qel::ds::archive::Link> makeAndOpen();
    std::unique_ptr<qel::ds::archive::Link> openArchive();
    // Checks that the archive made is a marked copy of the live database.
    void expectMarkedCopy() const;
    // Every row of a table of a database file, ordered by ID, as text.
    QString rowsOf(const QString& file, const QString& table) const;
    // The rows of every table the archive copies, as text (a whole database
    // compared before and after).
    QString contentOf(const QString& file) const;
    // A day as a literal of the database's kind, for statements written as they stand.
    QString dayLiteral(const QDate& day) const;
    // The IDs of a live table that the archive lacks.
    QStringList missingFromArchive(const QString& table) const;
    // The same for several tables at once: those missing any, with their IDs.
    QHash<QString, QStringList> missingFromArchive(const QStringList& tables) const;

    QString live;          // the live database's data source
    QString archivePath;   // the archive's data source (for reading it past the server)
    QString archiveLocation;   // where the page names it: a file, or a database on the live one's server
    qel::ds::ServerPtr admin;
    int32_t customer = 0, invoice1 = 0, invoice2 = 0, relation = 0;
    int32_t rows1[2] = {0, 0};
};

}  // namespace archivetest
