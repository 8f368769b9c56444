// The features text and its tree: reading, writing back, merging levels,
// escapes, copies and the script-visible members.
#include "shared/sectiontree.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;

TEST(SectionTreeTest, ReadsTheTextOfTheFeaturesPage)
{
    SectionTreePtr t = SectionTree::create();
    t->AddText(QStringLiteral("[Head]\r\n*=V\r\nIDGRCompany.Code=E\r\nIDGRCompany.Code (filter)=12\r\n"
                              "Comments (memo)=F\r\n[U_Fields]\r\nU_Color=H\r\n"),
               false);
    // The count is asserted before items are fetched, because Item adds a key it does not find and
    // would hide a missing section.
    ASSERT_EQ(t->Count(), 2);
    // Keys are found whatever their case, while Key gives the spelling of the text: "head" finds
    // "Head".
    SectionNodePtr head = t->Item(QStringLiteral("head"));
    EXPECT_EQ(head->Key(), QStringLiteral("Head"));
    EXPECT_EQ(head->Value().toText(), QStringLiteral("V"));
    // Four lines stand under [Head] but there are three children, since "*" is the value of the
    // section itself.
    EXPECT_EQ(head->Children()->Count(), 3);
    EXPECT_EQ(head->Children()->Item(QStringLiteral("idgrcompany.code (FILTER)"))->Value().toText(), QStringLiteral("12"));
    EXPECT_EQ(t->Item(QStringLiteral("U_Fields"))->Children()->Item(QStringLiteral("U_Color"))->Value().toText(),
              QStringLiteral("H"));
    // The same text comes back.
    EXPECT_EQ(t->Text(),
              QStringLiteral("[Head]\r\n*=V\r\nIDGRCompany.Code=E\r\nIDGRCompany.Code (filter)=12\r\n"
                             "Comments (memo)=F\r\n[U_Fields]\r\nU_Color=H\r\n"));
}

TEST(SectionTreeTest, LineEndsBlanksAndMalformedLines)
{
    SectionTreePtr t = SectionTree::create();
    // LF and a lone CR end lines too; blank lines, lines without "=" and an
    // unclosed section name are skipped; names and values are trimmed.
    t->AddText(QStringLiteral("[A]\n  Code = E \r\rno value line\n[B\n=orphan\n[ B ]\rX=1"), false);
    // The unclosed "[B" makes no section, so B comes from "[ B ]" alone, with the blanks inside
    // its brackets trimmed. The two sections are A with Code and B with X.
    ASSERT_EQ(t->Count(), 2);
    EXPECT_EQ(t->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("Code"))->Value().toText(), QStringLiteral("E"));
    EXPECT_EQ(t->Item(QStringLiteral("A"))->Children()->Count(), 1);
    EXPECT_EQ(t->Item(QStringLiteral("B"))->Children()->Item(QStringLiteral("X"))->Value().toText(), QStringLiteral("1"));
    // Lines before the first section are values at the root.
    SectionTreePtr r = SectionTree::create();
    r->AddText(QStringLiteral("Top=5\r\n[S]\r\nK=1\r\n"), false);
    EXPECT_EQ(r->Item(QStringLiteral("Top"))->Value().toText(), QStringLiteral("5"));
    // The text need not come back in the form it was read: a value at the root is written as a
    // section of its own with a "*" line, so "Top=5" becomes "[Top]" and "*=5".
    EXPECT_EQ(r->Text(), QStringLiteral("[Top]\r\n*=5\r\n[S]\r\nK=1\r\n"));
}

TEST(SectionTreeTest, AnyKeyAndValueReadBackAsWritten)
{
    SectionTreePtr t = SectionTree::create();
    // The key holds what the format itself uses: the equals sign, the backslash, brackets, and a
    // blank and a line break at its end. The value ends in a backslash and the letter n, which
    // must not turn into a line break when read.
    const QString key = QStringLiteral("a=b\\c [x] \r\n");
    const QString value = QStringLiteral("line 1\r\nline 2 = \\n");
    t->Item(QStringLiteral("S]x"))->Children()->Item(key)->setValue(Variant(value));
    t->Item(QStringLiteral("S]x"))->setValue(Variant(QStringLiteral("=")));
    const QString text = t->Text();
    SectionTreePtr back = SectionTree::create();
    back->AddText(text, false);
    // Exists is asked first, as Item would create the section and the check would then fail on its
    // value, not on its absence.
    ASSERT_TRUE(back->Exists(QStringLiteral("S]x")));
    EXPECT_EQ(back->Item(QStringLiteral("S]x"))->Value().toText(), QStringLiteral("="));
    // Escaped line breaks at the end of a key are not blanks that trimming takes.
    SectionNodePtr k = back->Item(QStringLiteral("S]x"))->Children()->find(key);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Value().toText(), value);
    // Writing the tree that was read gives the same text again, so repeated saving does not add
    // more escapes.
    EXPECT_EQ(back->Text(), text);
}

TEST(SectionTreeTest, LevelsMergeAndSystemValuesStayApart)
{
    // The second argument says where values go: true fills SystemValue, false fills Value. Code
    // gets E as its system value, then H and R as its own, and R replaces H without touching E.
    SectionTreePtr t = SectionTree::create();
    t->AddText(QStringLiteral("[Head]\r\n*=V\r\nCode=E\r\nName=S\r\n"), true);   // form
    t->AddText(QStringLiteral("[head]\r\nCODE=H\r\n"), false);                      // shortcut
    t->AddText(QStringLiteral("[Head]\r\nCode=R\r\nNote=\r\n"), false);            // user
    SectionNodePtr head = t->Item(QStringLiteral("Head"));
    SectionNodePtr code = head->Children()->Item(QStringLiteral("Code"));
    EXPECT_EQ(code->Value().toText(), QStringLiteral("R"));        // the later level wins
    EXPECT_EQ(code->SystemValue().toText(), QStringLiteral("E"));
    // Name has only the system value S. EffectiveValue falls back to it, while Value stays empty.
    EXPECT_EQ(head->Children()->Item(QStringLiteral("Name"))->EffectiveValue().toText(), QStringLiteral("S"));
    EXPECT_TRUE(head->Children()->Item(QStringLiteral("Name"))->Value().isEmpty());
    EXPECT_TRUE(head->Children()->Exists(QStringLiteral("Note")));   // an empty value adds the key only
    EXPECT_TRUE(head->Children()->Item(QStringLiteral("Note"))->EffectiveValue().isEmpty());
    // Own values only, or everything in force.
    EXPECT_EQ(t->Text(SectionTree::OwnValues), QStringLiteral("[Head]\r\nCode=R\r\n"));
    // Own values leave out "*=V" and "Name=S", which came as system values; the text in force has
    // them, with R in place of E for Code. Note has no value at either level and is written in
    // neither. The section keeps the spelling "Head" of the first level.
    EXPECT_EQ(t->Text(SectionTree::EffectiveValues), QStringLiteral("[Head]\r\n*=V\r\nCode=R\r\nName=S\r\n"));
}

TEST(SectionTreeTest, CopyIsIndependentAndUsedMarksCarryOver)
{
    SectionTreePtr t = SectionTree::create();
    t->AddText(QStringLiteral("[A]\r\nX=1\r\n[B]\r\nY=2\r\n"), true);
    t->Item(QStringLiteral("A"))->setUsed(true);
    t->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("X"))->setKind(QStringLiteral("memo"));
    SectionTreePtr c = t->Copy();
    EXPECT_TRUE(c->Item(QStringLiteral("A"))->Used());
    EXPECT_EQ(c->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("X"))->Kind(), QStringLiteral("memo"));
    EXPECT_EQ(c->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("X"))->SystemValue().toText(), QStringLiteral("1"));
    // The copy has nodes of its own: the H set here must not appear in the first tree, whose X has
    // only its system value.
    c->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("X"))->setValue(Variant(QStringLiteral("H")));
    EXPECT_TRUE(t->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("X"))->Value().isEmpty());

    // A tree read anew has no used marks, and they are carried over by key. X is marked because
    // both trees have it, Z stays unmarked because the old tree lacks it, and section B is not
    // added to the new tree.
    SectionTreePtr fresh = SectionTree::create();
    fresh->AddText(QStringLiteral("[A]\r\nX=1\r\nZ=3\r\n"), true);
    t->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("X"))->setUsed(true);
    t->copyUsedMarksTo(*fresh);
    EXPECT_TRUE(fresh->Item(QStringLiteral("A"))->Used());
    EXPECT_TRUE(fresh->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("X"))->Used());
    EXPECT_FALSE(fresh->Item(QStringLiteral("A"))->Children()->Item(QStringLiteral("Z"))->Used());
    EXPECT_FALSE(fresh->Exists(QStringLiteral("B")));
}

TEST(SectionTreeTest, RemoveClearAndOrder)
{
    SectionTreePtr t = SectionTree::create();
    // Fetching a missing key adds it, which is how the three sections come about here.
    for (const char* k : {"C", "A", "B"})
        t->Item(QLatin1String(k));
    t->Remove(QStringLiteral("a"));
    // Removing a key that is not there does nothing, so the count is still 2.
    t->Remove(QStringLiteral("missing"));
    ASSERT_EQ(t->Count(), 2);
    // The nodes stay in the order they were added, C before B, and are not sorted. Text writes
    // them in this order too.
    EXPECT_EQ(t->nodes()[0]->Key(), QStringLiteral("C"));
    EXPECT_EQ(t->nodes()[1]->Key(), QStringLiteral("B"));
    EXPECT_TRUE(t->Exists(QStringLiteral("b")));
    EXPECT_EQ(t->Text(), QStringLiteral("[C]\r\n[B]\r\n"));
    t->Clear();
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(t->Text(), QString());
}

TEST(SectionTreeTest, ScriptsReachTheTreeByName)
{
    SectionTreePtr t = SectionTree::create();
    ObjectPtr o = t;
    // Through ObjectPtr the members are reached by their names in strings, so renaming one in the
    // class compiles but breaks the scripts.
    o->call(QStringLiteral("AddText"), {Variant(QStringLiteral("[FormSize]\r\nWidth=9000\r\n")), Variant(false), Variant(0)});
    Args key{Variant(QStringLiteral("FormSize"))};
    // An empty member name asks for the default member, which with a key gives the section, as
    // Item does.
    ObjectPtr section = o->get(QString(), key).toObject();
    Args width{Variant(QStringLiteral("Width"))};
    ObjectPtr node = section->get(QStringLiteral("Children")).toObject()->get(QStringLiteral("Item"), width).toObject();
    EXPECT_EQ(node->get(QStringLiteral("CurrentValue")).toText(), QStringLiteral("9000"));
    // The node handed out is the tree's own and not a copy, so the value set here shows in the
    // text written next.
    node->set(QStringLiteral("Value"), Variant(QStringLiteral("8000")));
    EXPECT_EQ(o->call(QStringLiteral("Text"), {Variant(0)}).toText(), QStringLiteral("[FormSize]\r\nWidth=8000\r\n"));
    EXPECT_EQ(o->get(QStringLiteral("Count")).toLong(), 1);
    EXPECT_EQ(t->enumerate().size(), 1u);
    EXPECT_EQ(section->get(QStringLiteral("Name")).toText(), QStringLiteral("FormSize"));
}

}  // namespace

TEST(SectionTreeTest, TheFirstLineTheReaderPassesOver)
{
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"[General]\r\nMenu=Run,Shift+F5\r\n\r\n;a comment\r\n[Users]\r\n*=1\r\n", 0},
        {"[Table#<table name>]\nTargetCriteria=IDGRArticleCat=#\n", 0},
        {"  key\\=with=escaped\r\n", 0},
        {"[General]\r\nMenu Run\r\n*=1\r\n", 2},
        {"[General\r\n", 1},
        {"[A]\r\n=no key\r\n", 2},
        {"[A]\rkey=1\r\rjust words", 4},
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(unreadableSectionLine(QString::fromUtf8(text)), line) << text;
}
