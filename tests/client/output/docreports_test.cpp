// The report operations of a document on both database kinds: the report
// variables every report gets, the choice of the document's report in the
// chooser driven by keys, the report a bank or cash payment takes from the
// user's option, the edit of a stored report from the list of reports with
// a fake designer, and the report a statement kind imports its parameters
// from.
#include "output_fixture.h"

#include "client/data/datahooks.h"
#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/output/changereport.h"
#include "client/output/documentreports.h"
#include "client/output/listchooser.h"
#include "client/output/outputinstall.h"
#include "client/output/reportdesigner.h"
#include "client/output/reportvariables.h"
#include "components/basic/classes.h"
#include "components/dataserver/server/connection.h"
#include "components/report/definition_json.h"
#include "shared/uistrings.h"

#include "support/qstring_print.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::output;
namespace rep = qel::report;

namespace docreportstest {

QString shownValue(const Variant& v)
{
    return v.isEmpty() ? QStringLiteral("<Empty>") : v.toText();
}

// The list as "key=value" lines, in its order.
QStringList variableLines(const ReportParameterList& values)
{
    QStringList out;
    for (const auto& [key, value] : values)
        out << key + QLatin1Char('=') + shownValue(value);
    return out;
}

QStringList offeredEntries(const ListChooser& c)
{
    QStringList out;
    for (int i = 0; i < c.list()->count(); ++i)
        out << c.list()->itemText(i);
    return out;
}

// The designer a test puts in place: what it does to the working file.
struct TestDesigner : ReportDesigner {
    std::function<int(const QString&)> action;
    int edit(const QString& file) override { return action ? action(file) : 0; }
};

}  // namespace docreportstest

using namespace docreportstest;

class DocReportsTest : public outputtest::ReportHooksTest {
protected:
    void SetUp() override
    {
        outputtest::ReportHooksTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UIStrings::setUILanguage(lang::English);
    }
    void TearDown() override
    {
        m_docs.clear();
        outputtest::ReportHooksTest::TearDown();
    }

    std::shared_ptr<ds::QELConnect> connection() { return m_admin->QELConnect(); }
    // A document over the rows of the type (the filter's), on the first row.
    DocObjectPtr document(const QString& type, const QString& filter = QString())
    {
        SDObjectPtr data = SDObject::create();
        data->Init(type, m_admin->Server(), m_server);
        data->Load(QStringLiteral("ID"), filter, true);
        if (data->Data()->RecordCount() > 0)
            data->Data()->MoveFirst();
        DocObjectPtr doc = QELDocObject::create();
        doc->setServerID(m_server);
        doc->setDataOB(data);
        doc->setFInfo(FormInfo::create());
        m_docs.push_back(doc);
        return doc;
    }
    int32_t report(const QString& name, const QString& type, int copies, bool hidden = false,
                   const QString& index = QString())
    {
        const int32_t id = addReport(name, type, QString(), index, hidden);
        exec(m_admin, QStringLiteral("UPDATE GRReport SET Copies = %1 WHERE ID = %2").arg(copies).arg(id));
        return id;
    }
    QString noReports(const QString& typeText) const
    {
        return UIStrings::GetUIString(366) + QLatin1Char(' ') + typeText + QLatin1Char(' ') +
               UIStrings::GetUIString(357) + QLatin1Char('.');
    }

    std::vector<DocObjectPtr> m_docs;
};

TEST_P(DocReportsTest, ReportVariablesFillWhatIsMissingAndAlwaysTheCurrency)
{
    auto c = connection();
    const int32_t owner = c->insertRow(QStringLiteral("GRCompany"),
                                       {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("RegNo"),
                                        QStringLiteral("VatNo"), QStringLiteral("Address")},
                                       {Variant(QStringLiteral("OWN")), Variant(QStringLiteral("Own Ltd")),
                                        Variant(QStringLiteral("10000001")), Variant(QStringLiteral("EE100")),
                                        Variant(QStringLiteral("Main St 1"))});
    // The other company has the tax office code and the location address
    // besides its VAT number and address: they are the owner's texts; the
    // own company without them gives its VAT number and address.
    const int32_t other = c->insertRow(QStringLiteral("GRCompany"),
                                       {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("RegNo"),
                                        QStringLiteral("VatNo"), QStringLiteral("Address"), QStringLiteral("TaxOfficeCode"),
                                        QStringLiteral("LocationAddr")},
                                       {Variant(QStringLiteral("OTH")), Variant(QStringLiteral("Other Ltd")),
                                        Variant(QStringLiteral("20000002")), Variant(QStringLiteral("EE200")),
                                        Variant(QStringLiteral("Post box 9")), Variant(QStringLiteral("TO-17")),
                                        Variant(QStringLiteral("Harbour 2"))});
    const int32_t currency = c->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("Code")},
                                          {Variant(QStringLiteral("XTS"))});
    const auto session = std::static_pointer_cast<QELDataGlobals>(m_admin);
    const QString user = QStringLiteral("QEL_UserID=") + QString::number(m_admin->UserID());
    const QString userName = QStringLiteral("QEL_UserName=") + m_admin->User();
    const QString ownOwner = QStringLiteral("QEL_OwnerID=") + QString::number(owner);
    const QStringList ownTexts = {QStringLiteral("QEL_OwnerName=Own Ltd"), QStringLiteral("QEL_OwnerRegNo=10000001"),
                                  QStringLiteral("QEL_OwnerTaxCode=EE100"),
                                  QStringLiteral("QEL_OwnerAddress=Main St 1")};

    struct Case {
        const char* what;
        bool options;                 // the options DataBase/BaseID, Owner/GRCompany, GRCurrency/RefCurrency set
        bool withSession;
        QString currencyMode;
        ReportParameterList given;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"every option set", true, true, QString(), {},
         QStringList{QStringLiteral("DataBaseID=BASE-7"), user, userName, QStringLiteral("QEL_Currency=DOC"), ownOwner}
             + ownTexts + QStringList{QStringLiteral("QEL_RefCurrency=XTS")}},
        {"no options: the display name, no owner, no reference currency", false, true, QStringLiteral("BASE"), {},
         {QStringLiteral("DataBaseID=") + m_admin->DispName(), user, userName, QStringLiteral("QEL_Currency=BASE"),
          QStringLiteral("QEL_OwnerID=0"), QStringLiteral("QEL_RefCurrency=")}},
        {"given values stay, the currency is replaced, the owner given names the texts", true, true,
         QStringLiteral("REF"),
         {{QStringLiteral("qel_currency"), Variant(QStringLiteral("EUR"))},
          {QStringLiteral("QEL_OwnerID"), Variant(other)},
          {QStringLiteral("DATABASEID"), Variant(QStringLiteral("mine"))},
          {QStringLiteral("QEL_OwnerName"), Variant(QStringLiteral("kept"))}},
         {QStringLiteral("QEL_OwnerID=") + QString::number(other), QStringLiteral("DATABASEID=mine"),
          QStringLiteral("QEL_OwnerName=kept"), user, userName, QStringLiteral("QEL_Currency=REF"),
          QStringLiteral("QEL_OwnerRegNo=20000002"), QStringLiteral("QEL_OwnerTaxCode=TO-17"),
          QStringLiteral("QEL_OwnerAddress=Harbour 2"), QStringLiteral("QEL_RefCurrency=XTS")}},
        {"an owner that is no number has no texts", true, true, QString(),
         {{QStringLiteral("QEL_OwnerID"), Variant(QStringLiteral("x"))}},
         {QStringLiteral("QEL_OwnerID=x"), QStringLiteral("DataBaseID=BASE-7"), user, userName,
          QStringLiteral("QEL_Currency=DOC"), QStringLiteral("QEL_RefCurrency=XTS")}},
        {"without a session", true, false, QString(), {},
         {QStringLiteral("DataBaseID="), QStringLiteral("QEL_UserName="), QStringLiteral("QEL_Currency=DOC")}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        c->WriteOption(0, QStringLiteral("DataBase"), QStringLiteral("BaseID"),
                       t.options ? Variant(QStringLiteral("BASE-7")) : Variant(QString()));
        c->WriteOption(0, QStringLiteral("Owner"), QStringLiteral("GRCompany"), Variant(t.options ? owner : 0));
        c->WriteOption(0, QStringLiteral("GRCurrency"), QStringLiteral("RefCurrency"), Variant(t.options ? currency : 0));
        if (!t.options)
            exec(m_admin, QStringLiteral("DELETE FROM QELOption WHERE Category = 'DataBase'"));
        const ReportVariableSource source{t.withSession ? session : nullptr, t.withSession ? m_server : int16_t(0),
                                          t.currencyMode};
        ReportParameterList values = t.given;
        AddReportVariables(source, values);
        EXPECT_EQ(variableLines(values), t.expected);
        // A second call adds nothing but a fresh currency (moved to the end).
        ReportParameterList again = values;
        AddReportVariables(source, again);
        EXPECT_EQ(again.size(), values.size());
        EXPECT_EQ(variableLines(again).last(), QStringLiteral("QEL_Currency=") +
                                             (t.currencyMode.isEmpty() ? QStringLiteral("DOC") : t.currencyMode));
    }
}

TEST_P(DocReportsTest, AScriptsCollectionGetsTheVariablesUnderItsKeys)
{
    auto parameters = std::make_shared<basic::Collection>();
    parameters->items = {Variant(QStringLiteral("EUR")), Variant(QStringLiteral("Title"))};
    parameters->keys = {QStringLiteral("qel_currency"), QStringLiteral("title")};
    const DocObjectPtr doc = document(QStringLiteral("GRArticle"));
    doc->setCurrencyMode(QStringLiteral("BASE"));
    AddReportVariables(reportVariableSourceOf(*doc), parameters.get());
    const ReportParameterList values = keyedValues(parameters);
    ASSERT_EQ(parameters->keys.size(), parameters->items.size());
    EXPECT_EQ(variableLines(values).first(), QStringLiteral("title=Title"));
    QStringList keys;
    for (const auto& v : values)
        keys << v.first;
    EXPECT_EQ(keys, (QStringList{"title", "databaseid", "qel_userid", "qel_username", "qel_currency", "qel_ownerid",
                                 "qel_refcurrency"}));
    EXPECT_EQ(values[4].second.toText(), QStringLiteral("BASE"));
    AddReportVariables(reportVariableSourceOf(*doc), nullptr);   // nothing to add to
}

TEST_P(DocReportsTest, ChangeReportOffersVisibleAndNamedReportsAndTakesTheChoice)
{
    const int32_t first = report(QStringLiteral("first"), QStringLiteral("SDInvoice"), 3);
    const int32_t none = report(QStringLiteral("none"), QStringLiteral("SDInvoice"), 0);
    const int32_t named = report(QStringLiteral("named"), QStringLiteral("SDInvoice"), 2, true);
    report(QStringLiteral("secret"), QStringLiteral("SDInvoice"), 5, true);
    report(QStringLiteral("order"), QStringLiteral("SDOrder"), 1);
    const DocObjectPtr doc = document(QStringLiteral("SDInvoice"));
    doc->DefaultReportID = first;
    doc->DefaultReportIDs = QString::number(named);
    doc->FInfo()->RTCopies = 7;

    struct Step {
        const char* what;
        std::vector<int> keys;   // pressed in the list before the button
        bool ok;
        int32_t id;              // DefaultReportID afterwards
        QString name;
        int32_t copies;          // the run-time copies afterwards
    };
    const std::vector<Step> steps = {
        {"a report without copies prints once", {Qt::Key_Down, Qt::Key_Down}, true, none, QStringLiteral("NONE"), 1},
        {"cancelled: nothing changes", {Qt::Key_Up}, false, none, QStringLiteral("NONE"), 1},
        {"the hidden report the document names", {Qt::Key_Up}, true, named, QStringLiteral("NAMED"), 2},
        {"a report with its copies", {Qt::Key_Up}, true, first, QStringLiteral("FIRST"), 3},
    };
    QStringList offered;
    QString preselected;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        outputtest::whileShown([&] { doc->reports()->ChangeReport(); }, [&](QWidget& shown) {
            auto& c = dynamic_cast<ListChooser&>(shown);
            offered = offeredEntries(c);
            preselected = c.list()->currentText();
            for (int key : s.keys)
                QTest::keyClick(c.list(), Qt::Key(key));
            QTest::mouseClick(s.ok ? c.okButton() : c.cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(offered, (QStringList{"FIRST", "NAMED", "NONE"}));
        EXPECT_EQ(doc->DefaultReportID, s.id);
        EXPECT_EQ(doc->DefaultReport, s.name);
        EXPECT_EQ(doc->FInfo()->RTCopies, s.copies);
    }
    EXPECT_EQ(preselected, QStringLiteral("NAMED"));
    EXPECT_TRUE(m_messages.isEmpty());

    // A type without reports is told and shows no chooser.
    const DocObjectPtr orders = document(QStringLiteral("PDOrder"));
    orders->reports()->ChangeReport();
    EXPECT_EQ(m_messages, QStringList{noReports(QStringLiteral("'PDOrder'"))});
}

TEST_P(DocReportsTest, APaymentWithoutAPreferredReportTakesTheUsersOption)
{
    const int32_t first = report(QStringLiteral("first"), QStringLiteral("VDBank"), 1);
    const int32_t incoming = report(QStringLiteral("in"), QStringLiteral("VDBank"), 2);
    const int32_t outgoing = report(QStringLiteral("out"), QStringLiteral("VDBank"), 3);
    const int32_t cash = report(QStringLiteral("cash"), QStringLiteral("VDCash"), 1);
    const int32_t cashIn = report(QStringLiteral("cash in"), QStringLiteral("VDCash"), 4);
    auto c = connection();
    const int32_t user = m_admin->UserID();
    c->WriteOption(user, QStringLiteral("InVDBank"), QStringLiteral("GRReport"), Variant(incoming));
    c->WriteOption(user, QStringLiteral("OutVDBank"), QStringLiteral("GRReport"), Variant(outgoing));
    c->WriteOption(user, QStringLiteral("InVDCash"), QStringLiteral("GRReport"), Variant(cashIn));
    c->WriteOption(user, QStringLiteral("OutVDCash"), QStringLiteral("GRReport"), Variant(999999));
    struct Case {
        const char* what;
        ReportIdRequest request;
        int32_t id;
    };
    const std::vector<Case> cases = {
        {"incoming bank payment", {QStringLiteral("VDBank"), 0, 0, QString(), 0, QStringLiteral("InBank")}, incoming},
        {"outgoing bank payment", {QStringLiteral("VDBank"), 0, 0, QString(), 0, QStringLiteral("OUTBANK")}, outgoing},
        {"the kind named with the type", {QStringLiteral("VDBank"), 0, 0, QString(), 0, QStringLiteral("InVDBank")},
         incoming},
        {"a preferred report wins", {QStringLiteral("VDBank"), first, 0, QString(), 0, QStringLiteral("InBank")}, first},
        {"no kind", {QStringLiteral("VDBank"), 0, 0, QString(), 0, QString()}, first},
        {"another kind", {QStringLiteral("VDBank"), 0, 0, QString(), 0, QStringLiteral("Sale")}, first},
        {"incoming cash payment", {QStringLiteral("VDCash"), 0, 0, QString(), 0, QStringLiteral("InCash")}, cashIn},
        {"an option naming no report", {QStringLiteral("VDCash"), 0, 0, QString(), 0, QStringLiteral("OutCash")}, cash},
        {"a bank kind on cash", {QStringLiteral("VDCash"), 0, 0, QString(), 0, QStringLiteral("InBank")}, cash},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(reportIdFor(*m_admin, t.request).id, t.id);
    }

    // The document's kind comes from its document type.
    const int32_t docType = c->insertRow(QStringLiteral("GRDocType"),
                                         {QStringLiteral("Code"), QStringLiteral("DocType"), QStringLiteral("DocName")},
                                         {Variant(QStringLiteral("BOUT")), Variant(QStringLiteral("OutBank")),
                                          Variant(QStringLiteral("VDBank"))});
    const int32_t payment = c->insertRow(QStringLiteral("VDBank"), {QStringLiteral("IDGRDocType")}, {Variant(docType)});
    const DocObjectPtr doc = document(QStringLiteral("VDBank"), QStringLiteral("ID=") + QString::number(payment));
    EXPECT_EQ(paymentKindOf(*doc, QStringLiteral("VDBank")), QStringLiteral("OutBank"));
    EXPECT_EQ(reportIdFor(*m_admin, documentReportRequest(*doc, QStringLiteral("VDBank"), 0)).id, outgoing);
    EXPECT_EQ(paymentKindOf(*doc, QStringLiteral("SDInvoice")), QString());
}

TEST_P(DocReportsTest, ModifyReportEditsTheCurrentReportRowOnce)
{
    rep::ReportDefinition d;
    d.title = QStringLiteral("Before");
    d.source.type = QStringLiteral("GRArticle");
    const QByteArray before = rep::writeDefinition(d);
    d.title = QStringLiteral("After");
    const QByteArray after = rep::writeDefinition(d);
    const int32_t own = report(QStringLiteral("Own"), QStringLiteral("GRArticle"), 1);
    const int32_t system = report(QStringLiteral("System"), QStringLiteral("GRArticle"), 1, false, QStringLiteral("QELLIST"));
    for (int32_t id : {own, system})
        connection()->updateRow(QStringLiteral("GRReport"), id, {QStringLiteral("RepDescription")}, {Variant(before)});
    QStringList edited;
    reportDesignerHook() = [&] {
        auto designer = std::make_unique<TestDesigner>();
        designer->action = [&](const QString& file) {
            edited << file;
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(after) == after.size() ? 0 : 9;
        };
        return designer;
    };
    struct Case {
        const char* what;
        int32_t id;
        int32_t toolRights;
        int runs;                 // designer runs
        QByteArray stored;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"a system report", system, 2, 0, before, {UIStrings::GetUIString(583)}},
        {"without the design right", own, 0, 0, before, {UIStrings::GetUIString(1501)}},
        {"a report of the user's", own, 2, 1, after, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edited.clear();
        m_messages.clear();
        dataProgramValues().UserToolRights = c.toolRights;
        const DocObjectPtr doc = document(QStringLiteral("GRReport"), QStringLiteral("ID=") + QString::number(c.id));
        doc->reports()->ModifyReport();
        EXPECT_EQ(edited.size(), c.runs);
        EXPECT_EQ(storedDefinition(c.id), c.stored);
        EXPECT_EQ(m_messages, c.messages);
        for (const QString& file : edited)
            EXPECT_FALSE(QFile::exists(file));
    }
    // The other report is untouched; a document of another type edits nothing.
    EXPECT_EQ(storedDefinition(system), before);
    edited.clear();
    document(QStringLiteral("GRArticle"))->reports()->ModifyReport();
    EXPECT_TRUE(edited.isEmpty());
}

TEST_P(DocReportsTest, ImportParametersChoosesAReportOfTheStatementType)
{
    report(QStringLiteral("Balance"), QStringLiteral("BPStatement"), 1);
    report(QStringLiteral("Assets"), QStringLiteral("BPStatement"), 1);
    report(QStringLiteral("Cash flow"), QStringLiteral("WPStatement"), 1);
    auto c = connection();
    c->insertRow(QStringLiteral("BQStatement"), {QStringLiteral("Code")}, {Variant(QStringLiteral("K1"))});
    const DocObjectPtr doc = document(QStringLiteral("BQStatement"));
    EXPECT_EQ(statementReportType(QStringLiteral("bqstatement")), QStringLiteral("bPStatement"));

    QString title;
    QStringList offered;
    QString chosen;
    outputtest::whileShown([&] { chosen = doc->reports()->ImportParameters(); }, [&](QWidget& shown) {
        auto& chooser = dynamic_cast<ListChooser&>(shown);
        title = chooser.windowTitle();
        offered = offeredEntries(chooser);
        QTest::keyClick(chooser.list(), Qt::Key_Up);
        QTest::keyClick(chooser.list(), Qt::Key_Return);
    });
    EXPECT_EQ(title, UIStrings::GetUIString(497));
    EXPECT_EQ(offered, (QStringList{"Assets", "Balance"}));
    EXPECT_EQ(chosen, QStringLiteral("Assets"));
    EXPECT_EQ(doc->ReportFromImportParameters, QStringLiteral("Assets"));

    outputtest::whileShown([&] { chosen = doc->reports()->ImportParameters(); }, [&](QWidget& shown) {
        QTest::mouseClick(dynamic_cast<ListChooser&>(shown).cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(chosen, QString());
    EXPECT_EQ(doc->ReportFromImportParameters, QStringLiteral("Assets"));
    EXPECT_TRUE(m_messages.isEmpty());

    // A cash statement kind without reports of its type is told.
    exec(m_admin, QStringLiteral("DELETE FROM GRReport WHERE QELType = 'WPStatement'"));
    EXPECT_EQ(document(QStringLiteral("WQStatement"))->reports()->ImportParameters(), QString());
    EXPECT_EQ(m_messages, QStringList{noReports(QStringLiteral("WPStatement"))});
}

QEL_DATA_BACKENDS(DocReportsTest);
