// The form descriptor without a database: a clone and its base, captions,
// the effective filter, order and copies, the filter history and the
// feature checks.
#include "doc_fixture.h"

#include "components/layout/cellinfo.h"
#include "components/sql/sql.h"
#include "shared/uistrings.h"

namespace {

using namespace qel;
using doctest::DocTest;

class FormInfoTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_language = UIStrings::UILanguage();
    }
    void TearDown() override
    {
        UIStrings::setUILanguage(m_language);
        DocTest::TearDown();
    }
    int m_language = 4;
};

TEST_F(FormInfoTest, ACloneSharesTheStoredValuesAndKeepsItsRunTimeChoices)
{
    FormInfoPtr base = FormInfo::create();
    base->stored().UFilterID = 5;
    base->stored().UFilter = QStringLiteral("Closed=0");
    base->stored().UOrder = QStringLiteral("Code");
    base->stored().UCopies = 2;
    base->Features()->AddText(QStringLiteral("[Head]\r\nCode=H\r\n"), true);
    base->RTFDescriptions = SectionTree::create();
    base->RTFDescriptions->Item(QStringLiteral("Code"))->setValue(Variant(QStringLiteral("The code")));

    FormInfoPtr clone = base->Clone();
    ASSERT_TRUE(clone->hasBase());
    // The run-time choices start from the user's.
    EXPECT_EQ(clone->RTFilterID, 5);
    EXPECT_EQ(clone->RTFilter, QStringLiteral("Closed=0"));
    EXPECT_EQ(clone->RTOrder, QStringLiteral("Code"));
    EXPECT_EQ(clone->RTCopies, 2);
    // Copies of the features and descriptions.
    ASSERT_TRUE(clone->RTFeatures);
    EXPECT_NE(clone->RTFeatures, base->Features());
    EXPECT_EQ(clone->RTFeatures->Text(1), QStringLiteral("[Head]\r\nCode=H\r\n"));
    EXPECT_EQ(clone->CheckFDescription(QStringLiteral("Code"), QString()), QStringLiteral("The code"));

    // Stored values are the base's, both ways; run-time values are not.
    ObjectPtr c = clone;
    c->set(QStringLiteral("UFilterID"), Variant(9));
    EXPECT_EQ(base->stored().UFilterID, 9);
    c->set(QStringLiteral("RTFilter"), Variant(QStringLiteral("Code='X'")));
    EXPECT_EQ(base->RTFilter, QString());
    base->stored().SCID = 33;
    EXPECT_EQ(c->get(QStringLiteral("SCID")).toLong(), 33);
    EXPECT_EQ(clone->Features(), base->Features());
}

TEST_F(FormInfoTest, CaptionsPerLanguageAndForSystemShortcuts)
{
    FormInfoPtr f = FormInfo::create();
    f->setCaption(QStringLiteral("Tellimused"));
    f->setLanguageCaptions(QStringLiteral("  _3=Orders \r\n=skipped\r\nno equals sign\r\n_6=Pasūtījumi\r\n"));
    EXPECT_EQ(f->LCNames(), QStringLiteral("_3=Orders\r\n_6=Pasūtījumi"));
    struct Case {
        int language;
        bool perLanguage;
        const char* caption;
    };
    const Case cases[] = {
        {lang::English, true, "Orders"},
        {lang::Latvian, true, "Pasūtījumi"},
        {lang::Finnish, true, "Orders"},      // no line of its own: English
        {lang::Estonian, true, "Tellimused"},  // the plain caption
        {lang::English, false, "Tellimused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        UIStrings::setUILanguage(c.language);
        FormInfo::useLanguageCaptions() = c.perLanguage;
        EXPECT_EQ(f->Caption(), QString::fromUtf8(c.caption));
    }
    FormInfo::useLanguageCaptions() = true;

    // A clone without a caption of its own shows its base's; a shortcut
    // that is not a system one shows it in upper case.
    UIStrings::setUILanguage(lang::Estonian);
    FormInfoPtr clone = f->Clone();
    EXPECT_EQ(clone->Caption(), QStringLiteral("Tellimused"));
    f->stored().NotQELSC = true;
    EXPECT_EQ(clone->Caption(), QStringLiteral("TELLIMUSED"));

    // CaptionEx: the caption when there is none, else the language's own.
    FormInfoPtr g = FormInfo::create();
    g->setCaptionEx(QStringLiteral("Arved"));
    EXPECT_EQ(g->Caption(), QStringLiteral("Arved"));
    UIStrings::setUILanguage(lang::English);
    g->setCaptionEx(QStringLiteral("Invoices"));
    g->setCaptionEx(QStringLiteral("Invoices!"));
    EXPECT_EQ(g->LCNames(), QStringLiteral("_3=Invoices!"));
    EXPECT_EQ(g->Caption(), QStringLiteral("Invoices!"));
}

TEST_F(FormInfoTest, TheWindowKindGivesTheSuffix)
{
    UIStrings::setUILanguage(lang::English);
    FormInfoPtr f = FormInfo::create();
    f->setCaption(QStringLiteral("Orders"));
    const std::pair<int32_t, const char*> kinds[] = {
        {doc::formkind::None, "Orders"},
        {doc::formkind::List, "Orders (list)"},
        {doc::formkind::Document, "Orders (document)"},
        {doc::formkind::MultiSheet, "Orders (multi-page)"},
        {doc::formkind::Report, "Orders (report)"},
        {doc::formkind::Information, "Orders (information)"},
    };
    for (const auto& [kind, expected] : kinds) {
        f->stored().fType = kind;
        EXPECT_EQ(f->CaptionEx(), QLatin1String(expected));
    }
}

TEST_F(FormInfoTest, FilterOrderAndCopiesOfTheThreeLevels)
{
    struct Case {
        const char* system;
        const char* user;
        const char* runTime;
        bool clone;
        const char* filter;
    };
    const Case cases[] = {
        {"", "", "", false, ""},
        {"Type=1", "", "", false, "Type=1"},
        {"", "Closed=0", "", false, "Closed=0"},
        {"Type=1", "Closed=0", "", false, "(Type=1) AND (Closed=0)"},
        {"Type=1", "Closed=0", "Code='A'", false, "(Type=1) AND (Code='A')"},
        // A clone does not fall back to the user's filter.
        {"Type=1", "Closed=0", "", true, "Type=1"},
        {"", "Closed=0", "", true, ""},
        // An EXCL condition stays in parentheses, so it cannot void the system filter.
        {"Type=1", "", "excl Closed=0 OR 1=1", false, "(Type=1) AND (excl Closed=0 OR 1=1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        FormInfoPtr base = FormInfo::create();
        base->stored().SFilter = QLatin1String(c.system);
        base->stored().UFilter = QLatin1String(c.user);
        FormInfoPtr f = base;
        if (c.clone) {
            f = base->Clone();
            f->RTFilter.clear();
        }
        f->RTFilter = QLatin1String(c.runTime);
        EXPECT_EQ(f->Filter(), QLatin1String(c.filter));
        // The translator reads what the descriptor gives.
        if (!f->Filter().isEmpty()) {
            EXPECT_FALSE(sql::Condition::parse(f->Filter(), sql::Dialect::Jet).isEmpty());
        }
    }

    FormInfoPtr f = FormInfo::create();
    EXPECT_EQ(f->Order(), QString());
    EXPECT_EQ(f->Copies(), QStringLiteral("1"));
    f->stored().sOrder = QStringLiteral("Code");
    f->stored().SCopies = 3;
    EXPECT_EQ(f->Order(), QStringLiteral("Code"));
    EXPECT_EQ(f->Copies(), QStringLiteral("3"));
    f->stored().UOrder = QStringLiteral("Name");
    f->stored().UCopies = 2;
    EXPECT_EQ(f->Order(), QStringLiteral("Name"));
    EXPECT_EQ(f->Copies(), QStringLiteral("2"));
    FormInfoPtr clone = f->Clone();
    clone->RTOrder.clear();
    clone->RTCopies = 0;
    EXPECT_EQ(clone->Order(), QStringLiteral("Name"));   // the order falls back through the base
    clone->RTOrder = QStringLiteral("ID DESC");
    clone->RTCopies = 5;
    EXPECT_EQ(clone->Order(), QStringLiteral("ID DESC"));
    EXPECT_EQ(clone->Copies(), QStringLiteral("5"));
}

TEST_F(FormInfoTest, FilterHistory)
{
    FormInfoPtr f = FormInfo::create();
    ObjectPtr cell;
    QString context = QStringLiteral("kept");
    // Stepping back from an empty history changes nothing.
    f->RTFilter = QStringLiteral("A=1");
    f->Pop(cell, context);
    EXPECT_EQ(f->FilterCount(), 0);
    EXPECT_EQ(f->historyTop(), 0);
    EXPECT_EQ(f->RTFilter, QStringLiteral("A=1"));
    EXPECT_FALSE(cell);

    auto code = layout::CellInfo::make();
    code->setExpr(QStringLiteral("Code"));
    auto name = layout::CellInfo::make();
    name->setExpr(QStringLiteral("Name"));

    f->ClearFilterStack();
    f->RTFilter = QStringLiteral("Code='A'");
    f->Push(code, QStringLiteral("Grid"));
    f->RTFilter = QStringLiteral("Code='A' AND Name='B'");
    f->Push(name, QStringLiteral("Grid"));
    f->RTFilter = QStringLiteral("Code='C'");
    f->Push(code, QStringLiteral("Grid"));
    EXPECT_EQ(f->FilterCount(), 3);
    EXPECT_TRUE(f->ExistInFilterStack(QStringLiteral("grid_CODE")));
    EXPECT_FALSE(f->ExistInFilterStack(QStringLiteral("Grid_Name")));

    // The same cell stands in another entry: it comes back as Nothing.
    f->Pop(cell, context);
    EXPECT_FALSE(cell);
    EXPECT_EQ(context, QStringLiteral("Grid"));
    EXPECT_EQ(f->RTFilter, QStringLiteral("Code='A' AND Name='B'"));
    f->Pop(cell, context);
    EXPECT_EQ(cell, ObjectPtr(name));
    EXPECT_EQ(f->RTFilter, QStringLiteral("Code='A'"));
    f->Pop(cell, context);
    EXPECT_EQ(cell, ObjectPtr(code));
    EXPECT_EQ(f->RTFilter, QString());   // the state before the first step
    EXPECT_EQ(f->FilterCount(), 0);

    // 101 pushes: the steps go round places 1 to 99, the oldest two are
    // dropped and place 0 keeps the filter before the first step.
    f->ClearFilterStack();
    f->RTFilter = QStringLiteral("Base=1");
    f->Pop(cell, context);   // nothing pushed: nothing changes
    EXPECT_EQ(f->RTFilter, QStringLiteral("Base=1"));
    for (int i = 1; i <= 101; ++i) {
        f->RTFilter = QStringLiteral("ID=%1").arg(i);
        f->Push(nullptr, QString());
        if (i == 99) {
            EXPECT_EQ(f->historyTop(), 99);
        }
        if (i == 100) {
            EXPECT_EQ(f->historyTop(), 1);   // not place 0
        }
    }
    EXPECT_EQ(f->FilterCount(), FormInfo::HistorySize - 1);
    EXPECT_EQ(f->historyTop(), 2);
    f->Pop(cell, context);
    EXPECT_EQ(f->historyTop(), 1);
    EXPECT_EQ(f->RTFilter, QStringLiteral("ID=100"));
    f->Pop(cell, context);
    EXPECT_EQ(f->historyTop(), FormInfo::HistorySize - 1);
    EXPECT_EQ(f->RTFilter, QStringLiteral("ID=99"));
    for (int i = 0; i < 96; ++i)
        f->Pop(cell, context);
    EXPECT_EQ(f->RTFilter, QStringLiteral("ID=3"));
    EXPECT_EQ(f->FilterCount(), 1);
    // Undoing every step gives the filter before the first, never a step's.
    f->Pop(cell, context);
    EXPECT_EQ(f->RTFilter, QString());
    EXPECT_EQ(f->FilterCount(), 0);
    EXPECT_EQ(f->historyTop(), 0);
    f->Pop(cell, context);
    EXPECT_EQ(f->FilterCount(), 0);
    EXPECT_EQ(f->RTFilter, QString());

    // Exactly 100 steps: undoing all of them still ends at the base.
    f->ClearFilterStack();
    for (int i = 1; i <= 100; ++i) {
        f->RTFilter = QStringLiteral("N=%1").arg(i);
        f->Push(nullptr, QString());
    }
    for (int i = 0; i < 100; ++i)
        f->Pop(cell, context);
    EXPECT_EQ(f->RTFilter, QString());
    EXPECT_EQ(f->FilterCount(), 0);

    // Scripts pop through their arguments.
    f->ClearFilterStack();
    f->Push(code, QStringLiteral("Head"));
    Args args{Variant(), Variant()};
    ObjectPtr(f)->call(QStringLiteral("Pop"), args);
    EXPECT_TRUE(Variant::sameObject(args[0], Variant(ObjectPtr(code))));
    EXPECT_EQ(args[1].toText(), QStringLiteral("Head"));
}

TEST_F(FormInfoTest, FeatureChecks)
{
    FormInfoPtr f = FormInfo::create();
    EXPECT_EQ(f->CheckRTFeature(QStringLiteral("Head"), QStringLiteral("Code")), QString());   // no features
    f->RTFeatures = SectionTree::create();
    f->RTFeatures->AddText(QStringLiteral("[Hidden]\r\n*=H\r\nCode=E\r\n"
                                          "[Shown]\r\n*=V\r\nCode=S\r\n"
                                          "[Open]\r\nCode=RS\r\nName=D\r\n"
                                          "Notes (memo)=F\r\nPartner (filter)=12\r\n"),
                           true);
    struct Case {
        const char* feature;
        const char* expr;
        const char* letter;
    };
    const Case cases[] = {
        {"", "Code", ""},
        {"Hidden", "Code", "H"},   // a hidden part hides every field
        {"Hidden", "", "H"},
        {"Shown", "Code", "S"},
        {"Shown", "Other", "V"},
        {"Shown", "", ""},
        {"Open", " Code ", "RS"},
        {"Open", "Name", "V"},     // "D" of a part that is no user part
        {"Open", "Other", "V"},
        {"U_Extra", "Color", "V"}, // no document type without a database
        {"New", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + "/" + c.expr);
        EXPECT_EQ(f->CheckRTFeature(QLatin1String(c.feature), QLatin1String(c.expr)), QLatin1String(c.letter));
    }
    // Every section and field asked about is marked, with its kind.
    SectionNodePtr hidden = f->RTFeatures->find(QStringLiteral("Hidden"));
    EXPECT_TRUE(hidden->Used());
    EXPECT_TRUE(hidden->Children()->find(QStringLiteral("Code"))->Used());
    EXPECT_EQ(hidden->Children()->find(QStringLiteral("Code"))->Kind(), QStringLiteral("visibility"));
    EXPECT_TRUE(f->RTFeatures->find(QStringLiteral("New"))->Used());
    EXPECT_FALSE(f->RTFeatures->find(QStringLiteral("Open"))->Children()->find(QStringLiteral("Notes (memo)"))->Used());

    EXPECT_EQ(f->CheckRTFeatMemoStyle(QStringLiteral("Open"), QStringLiteral("Notes")), QStringLiteral("F"));
    EXPECT_EQ(f->CheckRTFeatMemoStyle(QStringLiteral("Open"), QStringLiteral("Code")), QString());
    EXPECT_EQ(f->CheckRTFeatInpFiltID(QStringLiteral("Open"), QStringLiteral("Partner")), 12);
    EXPECT_EQ(f->CheckRTFeatInpFiltID(QStringLiteral("Open"), QStringLiteral("Code")), 0);
    SectionNodePtr memo = f->RTFeatures->find(QStringLiteral("Open"))->Children()->find(QStringLiteral("Notes (memo)"));
    EXPECT_TRUE(memo->Used());
    EXPECT_EQ(memo->Kind(), QStringLiteral("memo"));
    EXPECT_EQ(f->RTFeatures->find(QStringLiteral("Open"))->Children()->find(QStringLiteral("Partner (filter)"))->Kind(),
              QStringLiteral("filter"));
    EXPECT_TRUE(shown.empty());
}

}  // namespace
