// The stored form of report definitions: what is written reads back the
// same, older look-up prompts are understood, and every malformed or newer
// file is refused with the number and a text that names the fault.
#include "components/report/definition_json.h"
#include "components/report/report_errors.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace rep = qel::report;

namespace {

rep::ReportDefinition invoiceDefinition()
{
    rep::ReportDefinition d;
    d.title = QStringLiteral("Arve / Lasku ÕÄÖÜ");
    d.source = {QStringLiteral("SDInvoice"), QStringLiteral("DocNo DESC, ID"), QStringLiteral("SDInvoiceRow"),
                QStringLiteral("SortNo")};
    d.selection = QStringLiteral("{SDInvoice.DocDate} >= {?From}");
    rep::ReportParameter from;
    from.name = QStringLiteral("From");
    from.prompt = QStringLiteral("Date from");
    from.type = rep::ParameterType::Date;
    from.defaultValue = QStringLiteral("2026-01-01");
    rep::ReportParameter cur;
    cur.name = QStringLiteral("Currency");
    cur.type = rep::ParameterType::Text;
    cur.lookup = {QStringLiteral("GRCurrency"), QStringLiteral("Code"), QStringLiteral("Name"),
                  QStringLiteral("ID <> {QELUSERID}")};
    d.parameters = {from, cur};
    d.groups = {{QStringLiteral("{ID}"), true, true, 0}, {QStringLiteral("{Partner.Name}"), false, false, 5}};
    rep::ReportBand header{rep::BandKind::PageHeader, 0, 12.5, {}};
    rep::ReportElement title;
    title.kind = rep::ElementKind::Text;
    title.text = QStringLiteral("Invoice \"quoted\"");
    title.x = 1.5;
    title.width = 80;
    title.height = 6;
    title.font = {QStringLiteral("DejaVu Serif"), 14, true, true};
    title.align = rep::Align::Center;
    rep::ReportElement line;
    line.kind = rep::ElementKind::Line;
    line.y = 11;
    line.width = 180;
    line.lineWidth = 0.5;
    line.color = QStringLiteral("#00ff00");
    header.elements = {title, line};
    rep::ReportBand detail{rep::BandKind::Detail, 0, 5, {}};
    rep::ReportElement field;
    field.kind = rep::ElementKind::Field;
    field.text = QStringLiteral("SDInvoiceRow.Article.Name");
    field.width = 90;
    field.height = 5;
    field.canGrow = true;
    rep::ReportElement amount;
    amount.kind = rep::ElementKind::Formula;
    amount.text = QStringLiteral("Round({SDInvoiceRow.Amount} * 1.2, 2)");
    amount.format = QStringLiteral("0.00");
    amount.align = rep::Align::Right;
    amount.x = 150;
    amount.width = 30;
    amount.suppressIfZero = true;
    amount.suppressIfEmpty = true;
    amount.border = 0.25;
    amount.color = QStringLiteral("#c01020");
    detail.elements = {field, amount};
    rep::ReportBand gfoot{rep::BandKind::GroupFooter, 1, 8, {}};
    rep::ReportElement box;
    box.kind = rep::ElementKind::Box;
    box.width = 40;
    box.height = 7;
    rep::ReportElement pic;
    pic.kind = rep::ElementKind::Picture;
    pic.text = QStringLiteral("logo.png");
    pic.width = 20;
    pic.height = 7;
    gfoot.elements = {box, pic};
    rep::ReportBand footer{rep::BandKind::PageFooter, 0, 6, {}};
    rep::ReportElement pages;
    pages.kind = rep::ElementKind::PageNofM;
    pages.text = QStringLiteral("Page %1 of %2");
    pages.align = rep::Align::Right;
    footer.elements = {pages};
    d.bands = {header, rep::ReportBand{rep::BandKind::GroupHeader, 0, 10, {}}, detail, gfoot, footer,
               rep::ReportBand{rep::BandKind::ReportHeader, 0, 0, {}},
               rep::ReportBand{rep::BandKind::ReportFooter, 0, 3, {}}};
    d.page = {QStringLiteral("Letter"), true, 10, 11, 12, 13};
    d.printer = {QStringLiteral("Office Laser"), 3};
    d.texts = {{{QStringLiteral("en"), QStringLiteral("Total")}, {QStringLiteral("et"), QStringLiteral("Kokku")}},
               {{QStringLiteral("en"), QStringLiteral("Page %1 of %2")}, {QStringLiteral("fi"), QStringLiteral("Sivu %1 / %2")}}};
    return d;
}

rep::ReportDefinition minimalDefinition()
{
    rep::ReportDefinition d;
    d.source.type = QStringLiteral("GRArticle");
    return d;
}

int32_t errorOf(const QByteArray& json, QString* text = nullptr)
{
    try {
        rep::readDefinition(json);
    } catch (const qel::Error& e) {
        if (text)
            *text = e.description();
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(ReportFormat, WrittenDefinitionsReadBackUnchanged)
{
    for (const rep::ReportDefinition& d : {invoiceDefinition(), minimalDefinition()}) {
        const QByteArray bytes = rep::writeDefinition(d);
        EXPECT_TRUE(bytes.contains("\"format\": \"qel-report\""));
        EXPECT_TRUE(bytes.contains("\"version\": 1"));
        const rep::ReportDefinition back = rep::readDefinition(bytes);
        EXPECT_TRUE(back == d) << bytes.toStdString();
        EXPECT_EQ(rep::writeDefinition(back), bytes);
    }
}

TEST(ReportFormat, ReadsTheDocumentedFormWithDefaults)
{
    const QByteArray json = R"({"format":"qel-report","version":1,
        "source":{"type":"SDInvoice","detail":"SDInvoiceRow"},
        "parameters":[{"name":"Cur","lookup":"xxxxGRCurrency#Code#Name#"}],
        "bands":[{"kind":"DETAIL","height":5,"elements":[{"kind":"field","path":"DocNo","width":30,"height":5}]}]})";
    const rep::ReportDefinition d = rep::readDefinition(json);
    EXPECT_EQ(d.source.type, QStringLiteral("SDInvoice"));
    EXPECT_EQ(d.source.detail, QStringLiteral("SDInvoiceRow"));
    ASSERT_EQ(d.parameters.size(), 1u);
    EXPECT_EQ(d.parameters[0].lookup,
              (rep::ParameterLookup{QStringLiteral("GRCurrency"), QStringLiteral("Code"), QStringLiteral("Name"), {}}));
    ASSERT_EQ(d.bands.size(), 1u);
    EXPECT_EQ(d.bands[0].kind, rep::BandKind::Detail);
    EXPECT_EQ(d.bands[0].elements[0].font, rep::ReportFont());
    EXPECT_EQ(d.page, rep::ReportPage());
    EXPECT_EQ(d.printer.copies, 1);
    // An element of a definition older than its growth, suppression, border
    // and colour: none of them, and none written back.
    const rep::ReportElement& e = d.bands[0].elements[0];
    EXPECT_FALSE(e.canGrow || e.suppressIfEmpty || e.suppressIfZero);
    EXPECT_EQ(e.border, 0.0);
    EXPECT_EQ(e.color, QString());
    const QByteArray back = rep::writeDefinition(d);
    for (const char* key : {"canGrow", "suppressIfEmpty", "suppressIfZero", "border", "color"})
        EXPECT_FALSE(back.contains(key)) << key;
}

TEST(ReportFormat, ElementPropertiesAsStoredAndRead)
{
    struct Case {
        const char* members;   // of a field element
        bool canGrow, ifEmpty, ifZero;
        double border;
        const char* color;
    };
    const Case cases[] = {
        {R"("canGrow":true)", true, false, false, 0, ""},
        {R"("suppressIfEmpty":true,"suppressIfZero":false)", false, true, false, 0, ""},
        {R"("suppressIfZero":true,"border":0.35)", false, false, true, 0.35, ""},
        {R"("color":"#A0b1C2")", false, false, false, 0, "#a0b1c2"},
        {R"("canGrow":false,"border":0,"color":null)", false, false, false, 0, ""},
        {R"("border":10,"color":"#000000","canGrow":true,"suppressIfEmpty":true)", true, true, false, 10, "#000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const QByteArray json = QByteArray(R"({"format":"qel-report","version":1,"source":{"type":"A"},)"
                                           R"("bands":[{"kind":"detail","elements":[{"kind":"field","path":"DocNo",)")
                                + c.members + "}]}]}";
        const rep::ReportDefinition d = rep::readDefinition(json);
        const rep::ReportElement& e = d.bands[0].elements[0];
        EXPECT_EQ(e.canGrow, c.canGrow);
        EXPECT_EQ(e.suppressIfEmpty, c.ifEmpty);
        EXPECT_EQ(e.suppressIfZero, c.ifZero);
        EXPECT_EQ(e.border, c.border);
        EXPECT_EQ(e.color, QString::fromUtf8(c.color));
        EXPECT_TRUE(rep::readDefinition(rep::writeDefinition(d)) == d);
    }
}

TEST(ReportFormat, LookupPromptsOfTheOlderForm)
{
    struct Case {
        const char* prompt;
        rep::ParameterLookup want;
    };
    const QString cur = QStringLiteral("GRCurrency");
    const QString code = QStringLiteral("Code");
    const QString name = QStringLiteral("Name");
    const Case cases[] = {
        {"xxxxGRCurrency#Code#Name#", {cur, code, name, {}}},
        {"xxxxGRCurrency#Code", {cur, code, code, {}}},
        {"xxxxGRCurrency#Code#", {cur, code, code, {}}},
        {"xxxxGRCurrency#Code#Name#IDQELUser={QELUSERID}#x", {cur, code, name, QStringLiteral("IDQELUser={QELUSERID}#x")}},
        {"xxxxGRCurrency", {}},
        {"xxxxGRCurrency#", {}},
        {"xxxx#Code#Name", {}},
        {"ab", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rep::lookupFromPrompt(QString::fromUtf8(c.prompt)), c.want) << c.prompt;
}

TEST(ReportFormat, MalformedAndNewerFilesAreRefused)
{
    struct Case {
        const char* json;
        int32_t number;
        const char* says;
    };
    const Case cases[] = {
        {"", rep::err::BadDefinition, "not a report definition"},
        {"{\"format\":\"qel-report\"", rep::err::BadDefinition, "not a report definition"},
        {"[1,2]", rep::err::BadDefinition, "no JSON object"},
        {R"({"format":"other-report","version":1,"source":{"type":"A"}})", rep::err::BadDefinition, "format"},
        {R"({"format":"qel-report","source":{"type":"A"}})", rep::err::BadDefinition, "no version"},
        {R"({"format":"qel-report","version":"1","source":{"type":"A"}})", rep::err::BadDefinition, "no version"},
        {R"({"format":"qel-report","version":2,"source":{"type":"A"}})", rep::err::NewerVersion, "newer program"},
        {R"({"format":"qel-report","version":1})", rep::err::BadDefinition, "type of its records"},
        {R"({"format":"qel-report","version":1,"source":"A"})", rep::err::BadDefinition, "\"source\" must be an object"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"middle"}]})",
         rep::err::BadDefinition, "band 1: \"middle\" is no known kind"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"height":3}]})", rep::err::BadDefinition,
         "band 1: a band needs a kind"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"groupHeader","group":0}]})",
         rep::err::BadDefinition, "there is no group 1"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","height":-1}]})",
         rep::err::BadDefinition, "must not be below 0"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"chart"}]}]})",
         rep::err::BadDefinition, "band 1 element 1: \"chart\" is no element kind"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"field"}]}]})",
         rep::err::BadDefinition, "needs a path"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","x":"5"}]}]})",
         rep::err::BadDefinition, "\"x\" must be a number"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"texts":[{"en":"A","EE":"B"}]})",
         rep::err::BadDefinition, "text 1: \"EE\" is no language code"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"texts":[{"en":"A"},{"et":5}]})",
         rep::err::BadDefinition, "text 2: \"et\" must be a text"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"texts":["A"]})", rep::err::BadDefinition,
         "text 1 must be an object"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","canGrow":"yes"}]}]})",
         rep::err::BadDefinition, "band 1 element 1: \"canGrow\" must be true or false"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","border":-0.1}]}]})",
         rep::err::BadDefinition, "band 1 element 1: the border must lie between 0 and 10 mm"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","border":11}]}]})",
         rep::err::BadDefinition, "the border must lie between 0 and 10 mm"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","color":"red"}]}]})",
         rep::err::BadDefinition, "\"red\" is no colour of the form #rrggbb"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","color":"#12345g"}]}]})",
         rep::err::BadDefinition, "\"#12345g\" is no colour"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","color":"#1234567"}]}]})",
         rep::err::BadDefinition, "\"#1234567\" is no colour"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"bands":[{"kind":"detail","elements":[{"kind":"text","font":{"size":0}}]}]})",
         rep::err::BadDefinition, "font size"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"groups":[{"key":"{A}","topN":1.5}]})",
         rep::err::BadDefinition, "whole number"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"printer":{"copies":1e20}})",
         rep::err::BadDefinition, "\"copies\" must be a whole number from 0 to 1000000"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"groups":[{"newPage":true}]})",
         rep::err::BadDefinition, "group 1: a group needs a key"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"parameters":[{"type":"number"}]})",
         rep::err::BadDefinition, "needs a name"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"parameters":[{"name":"P","type":"blob"}]})",
         rep::err::BadDefinition, "\"blob\" is no known type"},
        {R"({"format":"qel-report","version":1,"source":{"type":"A"},"parameters":[{"name":"P","lookup":{"table":"T"}}]})",
         rep::err::BadDefinition, "needs a table and field1"},
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_EQ(errorOf(QByteArray(c.json), &text), c.number) << c.json;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.json << " said: " << text.toStdString();
    }
}
