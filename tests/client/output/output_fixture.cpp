/*
 * Gives each test its own database and administrator session, and puts the process-wide hooks of
 * the report code in place for its duration. The templated base creates the database and logs on
 * first; its helpers then write rows through that session and read them back. The two derived
 * fixtures start only when the base set-up succeeded, and their tear-downs undo the global state
 * before the base one runs. The last function sends key events to a line box and needs none of
 * this.
 */
#include "output_fixture.h"

#include "client/data/datahooks.h"
#include "client/document/dochooks.h"
#include "client/output/outputinstall.h"
#include "client/output/reportdesigner.h"
#include "shared/uistrings.h"

#include <QtWidgets/QLineEdit>
#include <QtTest/QTest>

namespace outputtest {

template <class Base>
void ReportsOf<Base>::SetUp()
{
    Base::SetUp();
    qel::UIStrings::InitUIStrings();
    // A skip or fatal failure in the base only returns from its SetUp, so it has to be asked for
    // here before a database is created.
    if (this->IsSkipped() || this->HasFatalFailure())
        return;
    m_db = this->newDatabase();
    m_admin = this->logonAsProgram(m_db);
    ASSERT_TRUE(m_admin);
    m_server = m_admin->serverID();
}

template <class Base>
int32_t ReportsOf<Base>::addReport(const QString& name, const QString& type, const QString& description,
                                   const QString& qelIndex, bool hidden, const QString& subType)
{
    // A null string becomes SQL Null and an empty one becomes '', so a column left out by the
    // caller differs from one set to nothing.
    const auto text = [](const QString& s) -> QString {
        return s.isNull() ? QStringLiteral("Null") : QLatin1Char('\'') + s + QLatin1Char('\'');
    };
    this->exec(m_admin, QStringLiteral("INSERT INTO GRReport (Name, QELType, Description, QELIndex, DontShow, Type) "
                                       "VALUES (%1, %2, %3, %4, %5, %6)")
                            .arg(text(name), text(type), text(description), text(qelIndex),
                                 hidden ? QStringLiteral("True") : QStringLiteral("False"), text(subType)));
    // The highest ID is that of the new row as long as IDs grow and nothing else inserts reports
    // in between.
    return this->rawValue(m_db, QStringLiteral("SELECT max(ID) FROM GRReport")).toInt();
}

template <class Base>
int32_t ReportsOf<Base>::addSaved(const QString& name, const QString& type, int filterType)
{
    this->exec(m_admin, QStringLiteral("INSERT INTO GRFilter (Name, QELType, FilterType) VALUES ('%1', '%2', %3)")
                            .arg(name, type)
                            .arg(filterType));
    return this->rawValue(m_db, QStringLiteral("SELECT max(ID) FROM GRFilter")).toInt();
}

template <class Base>
void ReportsOf<Base>::storeDefinition(int32_t id, const QByteArray& bytes)
{
    m_admin->QELConnect()->updateRow(QStringLiteral("GRReport"), id, {QStringLiteral("RepDescription")},
                                     {qel::Variant(bytes)});
}

template <class Base>
QByteArray ReportsOf<Base>::storedDefinition(int32_t id)
{
    const qel::ds::CachePtr row = m_admin->GetIQELObject(QStringLiteral("GRReport"), QString(),
                                                         QStringLiteral("ID=") + QString::number(id),
                                                         QStringLiteral("ID, RepDescription"));
    row->MoveFirst();
    const qel::Variant v = row->Field(QStringLiteral("RepDescription"));
    // A null field and an empty one both answer an empty array; a caller cannot tell them apart.
    return v.isNull() || v.isEmpty() ? QByteArray() : v.toBytes();
}

// The member bodies live in this source file, so another base class needs its own line here or its
// tests will not link.
template class ReportsOf<datatest::BackendTest>;
template class ReportsOf<datatest::DataTest>;

void ReportHooksTest::SetUp()
{
    ReportsTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    qel::output::installReports();
    // The lambda holds this fixture, so TearDown must clear the hook before the object goes.
    qel::documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
        m_messages << prompt;
        return 1;
    };
    m_toolRights = qel::dataProgramValues().UserToolRights;
}

void ReportHooksTest::TearDown()
{
    qel::documentHooks().msgBox = nullptr;
    qel::documentHooks().newReports = nullptr;
    qel::dataHooks().newReportManager = nullptr;
    qel::dataHooks().newReportList = nullptr;
    qel::output::reportDesignerHook() = nullptr;
    qel::dataProgramValues().UserToolRights = m_toolRights;
    ReportsTest::TearDown();
}

void FormFilesTest::SetUp()
{
    ReportsTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_language = qel::UIStrings::UILanguage();
    qel::UIStrings::setUILanguage(3);
    qel::output::installReports();
    ASSERT_TRUE(m_dir.isValid());
}

void FormFilesTest::TearDown()
{
    qel::documentHooks().formFiles = nullptr;
    // Zero means SetUp returned before it read the language, so there is nothing to put back.
    if (m_language != 0)
        qel::UIStrings::setUILanguage(m_language);
    ReportsTest::TearDown();
}

void typeInto(QLineEdit* box, const QString& text)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    for (QChar c : text) {
        // 'a' (97) is sent as a key, 'é' (233) as text, although Latin-1 has a code for it.
        if (c.unicode() < 128)
            QTest::keyClick(box, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace outputtest
