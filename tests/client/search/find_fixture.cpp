/*
 * Builds the rows the find tests search and records what the user would have been shown. Set-up
 * puts recorders in place of the wait-message and message-box hooks, and tear-down gives the wait
 * hook back. Rows are inserted through the admin connection, parents before the rows that link to
 * them, and every code begins with "FX" so the readers can leave the demo data out. The document
 * helpers work on one shared cursor: the current row of the document's own data.
 */
#include "find_fixture.h"

#include "client/data/datahooks.h"
#include "client/shell/shellservices.h"

namespace findtest {

namespace {
std::function<void(const QString&, int)> g_oldWait;
}

void FindTest::SetUp()
{
    GridTest::SetUp();
    // A skip or fatal failure in the base returns only from the base's function, so it has to be
    // asked for here.
    if (IsSkipped() || HasFatalFailure())
        return;
    g_oldWait = dataHooks().waitMessage;
    // The recorder captures this fixture, so it must not stay installed after the test. An empty
    // text lowers a message: "Searching" and then "" leaves waits at "Searching", "-" and the
    // depth at 0.
    dataHooks().waitMessage = [this](const QString& text, int) {
        if (text.isEmpty()) {
            waits << QStringLiteral("-");
            --waitDepth;
        } else {
            waits << text;
            ++waitDepth;
        }
    };
    documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        // A depth of 0 here shows that each wait message raised was lowered before the box
        // appeared.
        waitDepthAtPrompt.push_back(waitDepth);
        return int32_t(answer);
    };
    shellValues().filterRestored = false;
}

void FindTest::TearDown()
{
    dataHooks().waitMessage = g_oldWait;
    shellValues().filterRestored = false;
    GridTest::TearDown();
}

void FindTest::addArticles()
{
    struct Row {
        const char* code;
        const char* name;   // nullptr: none
        double cost;
        const char* type;
    } const rows[] = {
        {"FX01", "O'Brien", 12.5, "G"}, {"FX02", "50% off", 1234.5, "G"}, {"FX03", "a_b", 0, "S"},
        {"FX04", "a*b", 125, "S"},      {"FX05", "[x] box", 3, "S"},      {"FX06", "#1 item", 12, "S"},
        {"FX07", "aXb", 1.25, "S"},     {"FX08", nullptr, 0, "S"},
    };
    for (const Row& r : rows) {
        QStringList fields{QStringLiteral("Code"), QStringLiteral("Cost"), QStringLiteral("ArticleType")};
        std::vector<Variant> values{Variant(QString::fromLatin1(r.code)), Variant(r.cost),
                                    Variant(QString::fromLatin1(r.type))};
        // Fields and values pair by position, so a missing name is left out of both lists; FX08 is
        // inserted without a Name.
        if (r.name) {
            fields << QStringLiteral("Name");
            values.emplace_back(QString::fromUtf8(r.name));
        }
        const int id = m_admin->QELConnect()->insertRow(QStringLiteral("GRArticle"), fields, values);
        // The string_view compares characters, where two plain pointers would compare addresses.
        // The last digit of the code completes the bar code: FX02 gives 4740002.
        if (r.code == std::string_view("FX01") || r.code == std::string_view("FX02"))
            m_admin->QELConnect()->insertRow(
                QStringLiteral("GRBarCode"), {QStringLiteral("IDGRArticle"), QStringLiteral("Code")},
                {Variant(id), Variant(QStringLiteral("474000") + QString::fromLatin1(r.code).right(1))});
    }
}

void FindTest::addPriceLists()
{
    const int currency = m_admin->QELConnect()->insertRow(
        QStringLiteral("GRCurrency"), {QStringLiteral("Code"), QStringLiteral("Name")},
        {Variant(QStringLiteral("FXC")), Variant(QStringLiteral("Find currency"))});
    const QStringList fields{QStringLiteral("Code"), QStringLiteral("BeginDate"), QStringLiteral("IsBruto")};
    const int first = m_admin->QELConnect()->insertRow(
        QStringLiteral("GRPriceList"), fields + QStringList{QStringLiteral("IDGRCurrency")},
        {Variant(QStringLiteral("FXP1")), Variant::fromDate(dateSerial(2025, 3, 14)), Variant(true), Variant(currency)});
    m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"), fields,
                                     {Variant(QStringLiteral("FXP2")), Variant::fromDate(dateSerial(2025, 3, 15)),
                                      Variant(false)});
    m_admin->QELConnect()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("IDGRPriceList")},
                                     {Variant(QStringLiteral("FXK1")), Variant(first)});
    m_admin->QELConnect()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")},
                                     {Variant(QStringLiteral("FXK2"))});
}

QStringList FindTest::codesWhere(const QString& type, const QString& condition)
{
    // AND binds tighter than OR, so a condition with a bare OR must come in parentheses, or rows
    // outside "FX" get through.
    const SDObjectPtr data =
        dataObject(type, QStringLiteral("Code Like 'FX*' AND ") + condition, QStringLiteral("Code"));
    return datatest::fieldTexts(data->Data(), QStringLiteral("Code"));
}

QStringList FindTest::codesFound(const QString& type, const QString& condition)
{
    const ds::CachePtr rows = dataObject(type, QStringLiteral("Code Like 'FX*'"), QStringLiteral("Code"))->Data();
    QStringList codes;
    rows->MoveFirst();
    // The list is empty until the first hit, so only the searches after it pass 2. Stepping past a
    // hit on the last row reaches the end and stops the loop.
    while (!rows->isEOF() && rows->Find(condition, codes.isEmpty() ? 0 : 2)) {
        codes << rows->Field(QStringLiteral("Code")).toText();
        rows->MoveNext();
    }
    return codes;
}

DocObjectPtr FindTest::documentOver(const QString& type)
{
    const DocObjectPtr doc = QELDocObject::create();
    doc->setDataOB(dataObject(type, QStringLiteral("Code Like 'FX*'"), QStringLiteral("Code")));
    const FormInfoPtr info = FormInfo::create();
    info->stored().SFilter = QStringLiteral("Code Like 'FX*'");
    doc->setFInfo(info);
    doc->DataOB()->Data()->MoveFirst();
    return doc;
}

QString FindTest::currentCode(const DocObjectPtr& doc)
{
    const ds::CachePtr c = doc->DataOB()->Data();
    // Without a current row there is no field to read; the empty text stands for that.
    if (c->isBOF() || c->isEOF())
        return QString();
    return c->Field(QStringLiteral("Code")).toText();
}

void FindTest::moveTo(const DocObjectPtr& doc, const QString& code)
{
    // The code goes between the quotes as it is, so it must hold no apostrophe. A failed assertion
    // leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(doc->DataOB()->Data()->Find(QStringLiteral("Code = '") + code + QLatin1Char('\''), 0)) << code.toStdString();
}

}  // namespace findtest
