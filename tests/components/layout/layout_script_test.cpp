// GetScript: the text the layout objects write, without running it.
#include "layout_test_support.h"

using namespace layouttest;

namespace {

// Compares the script text that layout objects write with the exact lines expected, without
// starting the Basic engine. Objects are built by hand, smallList() being the layout shared by two
// tests, and getScript appends their members to a given text at a given indent. Separate tests
// check ScriptWriter's literals, which decide how each value looks in those lines. Expected text
// is put together by joinLines, which ends every line, the last one too, with the line ending, as
// the writer does.
QString joinLines(const QStringList& lines, const QString& eol = QStringLiteral("\r\n"))
{
    QString out;
    for (const QString& l : lines)
        out += l + eol;
    return out;
}

// A list layout with two columns and a Select column.
std::shared_ptr<DSInfo> smallList()
{
    const std::shared_ptr<DSInfo> ds = DSInfo::make();
    ds->setLoid(12);
    set(ds, QStringLiteral("MultiRow"), Variant(true));
    set(ds, QStringLiteral("GroupLink"), Variant("Partner"));
    set(ds, QStringLiteral("IDLinkForm"), Variant(17));
    set(ds, QStringLiteral("When"), Variant("List_When"));
    set(ds, QStringLiteral("serverID"), Variant(1));   // run-time: never written

    // Only places 0 to 2 of the 21 are filled. The unset ones give no lines, but the bounds must
    // still appear in the ReDim.
    Variant cells = newArray1(0, 20);
    const std::shared_ptr<CellInfo> code = CellInfo::make();
    code->setType(1);
    code->setExpr(QStringLiteral("Code"));
    code->setCaption(QStringLiteral("Kood"));
    // The text for language 3 becomes a line of its own with an argument, .Caption(3), after the
    // plain .Caption line.
    code->setLangText(CellInfo::Caption, 3, QStringLiteral("Code"));
    code->setWidth(1200);
    code->setSlot(CellInfo::DataType, Variant(10));   // run-time
    code->setSlot(CellInfo::Row, Variant(3));         // run-time
    cells.mutableArray().at(0) = Variant(ObjectPtr(code));

    const std::shared_ptr<CellInfo> partner = CellInfo::make();
    partner->setType(4);
    partner->setExpr(QStringLiteral("Partner.Name"));
    partner->setEditable(false);
    // These values belong to the owned LinkInfo object and come out in a nested With block. The
    // names in the script can differ from those used here: the form id is written as .IDLinkForm
    // and Filter as .LinkFilter.
    partner->linkInfo()->setFormId(23);
    partner->linkInfo()->setFormIndex(QStringLiteral("QELCompanies"));
    set(partner->linkInfo(), QStringLiteral("Filter"), Variant("Type = \"A\""));
    cells.mutableArray().at(1) = Variant(ObjectPtr(partner));

    const std::shared_ptr<CellInfo> state = CellInfo::make();
    state->setType(8);
    state->setExpr(QStringLiteral("State"));
    const std::shared_ptr<ValueItems> items = ValueItems::make();
    items->add(Variant("A"), QStringLiteral("Active"));
    // A Long key, unlike the text key above. The script has to say CLng(2), as a bare 2 would be
    // read back as an Integer.
    items->add(Variant(2), QStringLiteral("Passive"));
    // ListItems has to be created by the script with New ValueItems before its block, whereas
    // LinkInfo is already there in a new cell.
    state->setSlot(CellInfo::ListItems, Variant(ObjectPtr(items)));
    state->linkInfo();   // read but empty: not written
    cells.mutableArray().at(2) = Variant(ObjectPtr(state));
    ds->setCellArray(cells);
    return ds;
}

}  // namespace

TEST(LayoutScript, WritesTheStoredMembersThatDifferFromANewObject)
{
    // The Dim comes first and names every array the section uses. An array is sized, filled
    // element by element and only then assigned to its member. No line may appear for serverID,
    // DataType and Row, which are run-time members, for the empty LinkInfo of the third cell, or
    // for the unset places 3 to 20.
    const QString expected = joinLines({
        QStringLiteral("Text before"),
        QStringLiteral("\tDim aCells() As Variant"),
        QStringLiteral("\t.LOID = 12"),
        QStringLiteral("\t.MultiRow = True"),
        QStringLiteral("\t.GroupLink = \"Partner\""),
        QStringLiteral("\t.IDLinkForm = 17"),
        QStringLiteral("\t.When = \"List_When\""),
        QStringLiteral("\tReDim aCells(0 To 20)"),
        QStringLiteral("\tSet aCells(0) = New CellInfo"),
        QStringLiteral("\tWith aCells(0)"),
        QStringLiteral("\t\t.Type = 1"),
        QStringLiteral("\t\t.Expr = \"Code\""),
        QStringLiteral("\t\t.Caption = \"Kood\""),
        QStringLiteral("\t\t.Caption(3) = \"Code\""),
        QStringLiteral("\t\t.Width = 1200"),
        QStringLiteral("\tEnd With"),
        QStringLiteral("\tSet aCells(1) = New CellInfo"),
        QStringLiteral("\tWith aCells(1)"),
        QStringLiteral("\t\t.Type = 4"),
        QStringLiteral("\t\t.Expr = \"Partner.Name\""),
        QStringLiteral("\t\t.Editable = False"),
        QStringLiteral("\t\tWith .LinkInfo"),
        QStringLiteral("\t\t\t.IDLinkForm = 23"),
        QStringLiteral("\t\t\t.FormIndex = \"QELCompanies\""),
        QStringLiteral("\t\t\t.LinkFilter = \"Type = \"\"A\"\"\""),
        QStringLiteral("\t\tEnd With"),
        QStringLiteral("\tEnd With"),
        QStringLiteral("\tSet aCells(2) = New CellInfo"),
        QStringLiteral("\tWith aCells(2)"),
        QStringLiteral("\t\t.Type = 8"),
        QStringLiteral("\t\t.Expr = \"State\""),
        QStringLiteral("\t\tSet .ListItems = New ValueItems"),
        QStringLiteral("\t\tWith .ListItems"),
        QStringLiteral("\t\t\t.Add \"A\", \"Active\""),
        QStringLiteral("\t\t\t.Add CLng(2), \"Passive\""),
        QStringLiteral("\t\tEnd With"),
        QStringLiteral("\tEnd With"),
        QStringLiteral("\t.CellArray = aCells"),
    });
    const std::shared_ptr<DSInfo> ds = smallList();
    // Goes through the member as a script would call it, with the text and the indent as
    // arguments; the direct call below must give the same result.
    const QString text = get(ds, QStringLiteral("GetScript"), {Variant("Text before\r\n"), Variant(1)}).toText();
    EXPECT_EQ(text, expected);
    // Stable: the same layout gives the same text.
    EXPECT_EQ(ds->getScript(QStringLiteral("Text before\r\n"), 1), text);
    // A new object writes nothing.
    EXPECT_EQ(DSInfo::make()->getScript(QStringLiteral("x"), 1), QStringLiteral("x"));
}

TEST(LayoutScript, FollowsTheTextsLineEndingAndIndent)
{
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    cell->setType(1);
    cell->setExpr(QStringLiteral("Name"));
    // The text uses a bare line feed, so the added lines do too, and indent 2 puts two tabs before
    // each member.
    EXPECT_EQ(cell->getScript(QStringLiteral("a\nb\n"), 2),
              QStringLiteral("a\nb\n\t\t.Type = 1\n\t\t.Expr = \"Name\"\n"));
    // Empty text has no line ending to follow, so carriage return and line feed are used.
    EXPECT_EQ(cell->getScript(QString(), 0), QStringLiteral(".Type = 1\r\n.Expr = \"Name\"\r\n"));
}

TEST(LayoutScript, TextLiterals)
{
    struct Case {
        QString text;
        QString literal;
    };
    // A literal is broken at each character that cannot stand inside quotes, and the pieces are
    // joined with &. Two line breaks in a row give just vbCrLf & vbCrLf, with no empty "" around
    // or between them. In the last two cases the cut falls right after the dot and ignores case;
    // run as Basic, the pieces join to the original text.
    const Case cases[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("a\r\nb"), QStringLiteral("\"a\" & vbCrLf & \"b\"")},
        {QStringLiteral("a\nb\rc\td"), QStringLiteral("\"a\" & vbLf & \"b\" & vbCr & \"c\" & vbTab & \"d\"")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("vbCrLf & vbCrLf")},
        {QString(QChar(7)) + QStringLiteral("x"), QStringLiteral("Chr(7) & \"x\"")},
        {QStringLiteral("õun ÄÖ ā"), QStringLiteral("\"õun ÄÖ ā\"")},
        // A form-reference token never stands whole in a literal.
        {QStringLiteral("If x.IDLinkForm = 5"), QStringLiteral("\"If x.\" & \"IDLinkForm = 5\"")},
        {QStringLiteral("a.lidqelforms"), QStringLiteral("\"a.\" & \"lidqelforms\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptWriter::textLiteral(c.text), c.literal) << c.text.toStdString();
}

TEST(LayoutScript, ValueLiteralsKeepTheirKind)
{
    // The exact form must give back the same kind of value when run; the plain form may leave the
    // kind to the member that receives it.
    struct Case {
        Variant value;
        const char* exact;
        const char* plain;
    };
    // A wrapper is used where the bare number would be read as another kind: 5 is an Integer, so a
    // Long 5 needs CLng, while 70000 is too large for an Integer and stands alone. A Double 2
    // needs CDbl, but 0.1 already reads as a Double. Currency counts ten-thousandths, so 125000 is
    // 12.5 and -3 is -0.0003. Single, Currency, Byte, Date and error values keep their wrapper in
    // the plain form too.
    const Case cases[] = {
        {Variant(), "Empty", "Empty"},
        {Variant::null(), "Null", "Null"},
        {Variant(true), "True", "True"},
        {Variant::fromInteger(5), "5", "5"},
        {Variant(5), "CLng(5)", "5"},
        {Variant(70000), "70000", "70000"},
        {Variant(-2147483647 - 1), "-2147483648", "-2147483648"},
        {Variant(2.0), "CDbl(2)", "2"},
        {Variant(0.1), "0.1", "0.1"},
        {Variant(1e20), "1E+20", "1E+20"},
        {Variant(-1.5e-7), "-1.5E-07", "-1.5E-07"},
        {Variant::fromSingle(0.5f), "CSng(0.5)", "CSng(0.5)"},
        {Variant(qel::Currency{125000}), "CCur(\"12.5\")", "CCur(\"12.5\")"},
        {Variant(qel::Currency{-3}), "CCur(\"-0.0003\")", "CCur(\"-0.0003\")"},
        {Variant::fromByte(9), "CByte(9)", "CByte(9)"},
        {Variant::fromDate(45322.5), "CDate(45322.5)", "CDate(45322.5)"},
        {Variant::fromError(2042), "CVErr(2042)", "CVErr(2042)"},
    };
    for (const Case& c : cases) {
        QString exact, plain;
        ASSERT_TRUE(ScriptWriter::literal(c.value, exact, true)) << c.exact;
        ASSERT_TRUE(ScriptWriter::literal(c.value, plain, false)) << c.plain;
        EXPECT_EQ(exact, QString::fromLatin1(c.exact));
        EXPECT_EQ(plain, QString::fromLatin1(c.plain));
    }
    QString out;
    // Objects and arrays have no literal. The false result tells the caller so, and they are
    // written as statements with New or ReDim.
    EXPECT_FALSE(ScriptWriter::literal(Variant(ObjectPtr(CellInfo::make())), out));
    EXPECT_FALSE(ScriptWriter::literal(newArray1(0, 1), out));
}

// Only the form-reference lines hold ".IDLinkForm": the ids of links written
// as ".IDLinkForm = n", every other text split where it would carry the token.
TEST(LayoutScript, FormReferencesStandOnTheirOwnLines)
{
    const std::shared_ptr<DSInfo> ds = smallList();
    // Both tokens are placed inside ordinary text, and the unnumbered index set next holds one as
    // its whole value. They must come out split, because exportFormReferences works on the
    // script's text and should meet only real references.
    ds->cell(0)->setSlot(CellInfo::Valid, Variant("x.IDLinkForm = 3\r\ny.lIDQELForms = 4"));
    set(ds, QStringLiteral("LinkQELIndex"), Variant(".IDLinkForm"));
    const QStringList lines = splitLines(ds->getScript(QString(), 1));
    QStringList references;
    for (const QString& l : lines)
        if (l.contains(QLatin1String(".IDLinkForm"), Qt::CaseInsensitive) ||
            l.contains(QLatin1String(".lIDQELForms"), Qt::CaseInsensitive))
            references << l.trimmed();
    // The whole list is compared, so an extra line with a token fails as much as a lost one. The
    // layout's own id 17 comes before the partner cell's 23, in the order of writing.
    EXPECT_EQ(references, (QStringList{QStringLiteral(".IDLinkForm = 17"), QStringLiteral(".IDLinkForm = 23")}));
}

// A shortcut with an index travels by its index; its local id is found again
// when the link is resolved, so it is neither written nor compared.
TEST(LayoutScript, ShortcutIdTravelsOnlyWithoutAnIndex)
{
    // With no index set, the local id is the only thing that identifies the shortcut, so it has to
    // be written.
    const std::shared_ptr<LinkInfo> link = LinkInfo::make();
    set(link, QStringLiteral("ShortcutID"), Variant(44));
    EXPECT_TRUE(link->getScript(QString(), 0).contains(QLatin1String(".ShortcutID = 44")));
    set(link, QStringLiteral("ShortcutIndex"), Variant("QELArticleList"));
    const QString text = link->getScript(QString(), 0);
    // The search leaves out the dot to catch the name anywhere. It cannot match ShortcutIndex,
    // which departs from it after "ShortcutI".
    EXPECT_FALSE(text.contains(QLatin1String("ShortcutID")));
    EXPECT_TRUE(text.contains(QLatin1String(".ShortcutIndex = \"QELArticleList\"")));

    // This link never had an id while the first still holds 44; with the same index on both they
    // must count as equal.
    const std::shared_ptr<LinkInfo> other = LinkInfo::make();
    set(other, QStringLiteral("ShortcutIndex"), Variant("QELArticleList"));
    EXPECT_TRUE(sameLayout(Variant(ObjectPtr(link)), Variant(ObjectPtr(other))));
}

TEST(LayoutScript, ObjectsAndArraysInsideArrays)
{
    // A document sheet: header cells, list cells and row sheets with their own cells.
    const std::shared_ptr<DSInfo> ds = DSInfo::make();
    // One row with two columns. Place (0, 0) stays unset and gives no line, so the first element
    // written is (0, 1).
    Variant header = newArray2(0, 0, 0, 1);
    // An element equal to a new object still needs its Set line, or the place would come back
    // empty, but it gets no With block.
    header.mutableArray().at({0, 1}) = Variant(ObjectPtr(CellInfo::make()));   // an all-default cell
    ds->setCellArray(header);
    Variant sheets = newArray1(0, 1);
    const std::shared_ptr<BrowInfo> rows = BrowInfo::make();
    set(rows, QStringLiteral("Expr"), Variant("SDOrderRow"));
    Variant rowCells = newArray1(0, 0);
    const std::shared_ptr<CellInfo> qty = CellInfo::make();
    qty->setExpr(QStringLiteral("Quantity"));
    qty->setSlot(CellInfo::Editable, Variant(false));
    rowCells.mutableArray().at(0) = Variant(ObjectPtr(qty));
    rows->setCellArray(rowCells);
    sheets.mutableArray().at(0) = Variant(ObjectPtr(rows));
    ds->setBrowArray(sheets);

    // aCells serves twice, first with two dimensions for the header and then with one for the
    // sheet's cells. That works because the header has already been assigned to .CellArray when
    // the second ReDim comes. aSheets is still being filled at that point and so needs its own
    // name.
    const QString expected = joinLines({
        QStringLiteral("\tDim aCells() As Variant, aSheets() As Variant"),
        QStringLiteral("\tReDim aCells(0 To 0, 0 To 1)"),
        QStringLiteral("\tSet aCells(0, 1) = New CellInfo"),
        QStringLiteral("\t.CellArray = aCells"),
        QStringLiteral("\tReDim aSheets(0 To 1)"),
        QStringLiteral("\tSet aSheets(0) = New BrowInfo"),
        QStringLiteral("\tWith aSheets(0)"),
        QStringLiteral("\t\t.Expr = \"SDOrderRow\""),
        QStringLiteral("\t\tReDim aCells(0 To 0)"),
        QStringLiteral("\t\tSet aCells(0) = New CellInfo"),
        QStringLiteral("\t\tWith aCells(0)"),
        QStringLiteral("\t\t\t.Expr = \"Quantity\""),
        QStringLiteral("\t\t\t.Editable = False"),
        QStringLiteral("\t\tEnd With"),
        QStringLiteral("\t\t.CellArray = aCells"),
        QStringLiteral("\tEnd With"),
        QStringLiteral("\t.BrowArray = aSheets"),
    });
    EXPECT_EQ(ds->getScript(QString(), 1), expected);

    // Arrays nested in an array being filled get a name of their own.
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    // The lower bound is 1 here, to check that bounds are written as they are and not moved to 0.
    Variant outer = newArray1(1, 2);
    Variant inner = newArray1(0, 0);
    inner.mutableArray().at(0) = Variant("x");
    outer.mutableArray().at(1) = inner;
    outer.mutableArray().at(2) = Variant::nothing();
    cell->setSlot(CellInfo::ListStamp, outer);   // run-time: not written
    EXPECT_EQ(cell->getScript(QString(), 0), QString());
    const std::shared_ptr<DSInfo> holder = DSInfo::make();
    holder->setCellArray(outer);
    // The inner array is filled under aValues2 while aValues is still open, and is assigned to its
    // element when complete. An array goes in by plain assignment, whereas Nothing needs Set.
    EXPECT_EQ(holder->getScript(QString(), 0), joinLines({
                                                   QStringLiteral("Dim aValues() As Variant, aValues2() As Variant"),
                                                   QStringLiteral("ReDim aValues(1 To 2)"),
                                                   QStringLiteral("ReDim aValues2(0 To 0)"),
                                                   QStringLiteral("aValues2(0) = \"x\""),
                                                   QStringLiteral("aValues(1) = aValues2"),
                                                   QStringLiteral("Set aValues(2) = Nothing"),
                                                   QStringLiteral(".CellArray = aValues"),
                                               }));
}

TEST(LayoutScript, ChildSetToNothingIsWritten)
{
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    set(cell, QStringLiteral("LinkInfo"), Variant::nothing());
    // A new cell comes with a LinkInfo of its own, so its absence has to be stated. An empty
    // LinkInfo, by contrast, gives no text at all.
    EXPECT_EQ(cell->getScript(QString(), 0), QStringLiteral("Set .LinkInfo = Nothing\r\n"));
    // The comparison must tell a child that is Nothing from one that is merely untouched, or a
    // round trip that lost the Set line would pass.
    EXPECT_FALSE(layoutEquals(Variant(ObjectPtr(cell)), Variant(ObjectPtr(CellInfo::make()))));
}
