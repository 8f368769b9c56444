// The layout objects as property holders: members by name, views and
// aliases, conversion, caption languages, currency views, reference
// semantics of cell arrays, copies, value lists and the display array.
#include "layout_test_support.h"

using namespace layouttest;

namespace {

// The comma operator runs registerLayoutClasses() while the program's static objects are
// initialised, ahead of the test bodies, and then yields true. The tests that call
// qel::createObject by name rely on this having happened.
const bool kRegistered = (registerLayoutClasses(), true);

// These names serve both as lookup keys and as the expected typeName(), so the spelling and letter
// case must match exactly. DisplayArray is not in the list and has its own test below.
const char* const kClasses[] = {"CellInfo", "DSInfo", "BrowInfo", "MDInfo", "SheetInfo", "LinkInfo", "ValueItems"};

// A value of the slot's kind that differs from the default.
Variant sampleFor(const PropDef& d, int slot)
{
    // A kind without a case here leaves the switch and gets the Empty Variant at the end, so a new
    // PropKind needs its own sample to be tested properly.
    switch (d.kind) {
    case PropKind::Text:
    // The slot number makes the text differ from member to member, so a value that lands in the
    // wrong text slot shows up. Slot 4 gives t4 "x", with the quotation marks as part of the text.
    case PropKind::LangText: return Variant(QStringLiteral("t%1 \"x\"").arg(slot));
    case PropKind::Long: return Variant(1000 + slot);
    case PropKind::Integer: return Variant::fromInteger(int16_t(100 + slot));
    // d.number is compared as the default: 0 gives True and anything else gives False, so a flag
    // that starts as True is tested with False.
    case PropKind::Bool: return Variant(d.number == 0);
    case PropKind::Double: return Variant(1.5);
    case PropKind::Any: return Variant(7);
    case PropKind::Object: return Variant(ObjectPtr(ValueItems::make()));
    // A Child member checks the class of what it is given: writing a CellInfo to LinkInfo is a
    // type mismatch, as a later test shows. The sample therefore has to be a LinkInfo.
    case PropKind::Child: return Variant(ObjectPtr(LinkInfo::make()));
    // Bounds 0 to 2 give three Empty elements. The result is an array and not an object, so it is
    // compared by content and not by identity.
    case PropKind::Cells: return newArray1(0, 2);
    }
    return Variant();
}

}  // namespace

// Every member of every class keeps what was written into it, read and
// written by name in any letter case.
TEST(LayoutObjects, EveryMemberKeepsWhatWasWritten)
{
    // One object per class takes all the writes in turn. Each slot is read back directly after its
    // own write, so the loop does not notice a later write that changes an earlier slot.
    for (const char* cls : kClasses) {
        std::shared_ptr<LayoutObject> o = newLayoutObject(QString::fromLatin1(cls));
        // An unknown class name gives a null pointer, so the test has to stop here before o is
        // used.
        ASSERT_TRUE(o) << cls;
        EXPECT_EQ(o->typeName(), QString::fromLatin1(cls));
        const LayoutClass& c = o->layoutClass();
        for (int s = 0; s < c.count(); ++s) {
            const PropDef& d = c.def(s);
            const QString name = QString::fromLatin1(d.name);
            const Variant v = sampleFor(d, s);
            set(o, name.toUpper(), v);
            // An object must come back as the same reference, because an equal copy would break
            // the sharing that Basic code expects. Other values only need to be equal in content.
            const Variant back = get(o, name.toLower());
            if (v.isObject())
                EXPECT_TRUE(Variant::sameObject(v, back)) << cls << "." << d.name;
            else
                EXPECT_TRUE(sameLayout(v, back)) << cls << "." << d.name;
        }
    }
}

// Each row reads from a fresh object, so creating something on a first read cannot influence
// another row.
TEST(LayoutObjects, DefaultsOfANewObject)
{
    struct Case {
        const char* cls;
        const char* member;
        Variant expected;
    };
    // Variant() is Empty, which is not the same as False, 0 or an empty string. RTLocked and
    // CellArray start without a value, while Locked starts as False and ListShow as an empty text.
    const Case cases[] = {
        {"CellInfo", "Type", Variant(0)},
        {"CellInfo", "Editable", Variant(true)},
        {"CellInfo", "Visible", Variant(true)},
        {"CellInfo", "Locked", Variant(false)},
        {"CellInfo", "TranslationSuffix", Variant("*")},
        {"CellInfo", "RTLocked", Variant()},
        {"CellInfo", "IDLinkForm", Variant(0)},
        {"CellInfo", "ListShow", Variant("")},
        {"DSInfo", "Header", Variant(true)},
        {"DSInfo", "Browser", Variant(true)},
        {"DSInfo", "List", Variant(false)},
        {"DSInfo", "CellArray", Variant()},
        {"BrowInfo", "ColCount", Variant(0)},
        {"SheetInfo", "lIDQELForms", Variant(0)},
        {"LinkInfo", "DisplayText", Variant("")},
    };
    for (const Case& c : cases) {
        std::shared_ptr<LayoutObject> o = newLayoutObject(QString::fromLatin1(c.cls));
        EXPECT_TRUE(sameLayout(get(o, QString::fromLatin1(c.member)), c.expected)) << c.cls << "." << c.member;
    }
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    // An unset object member reads as Nothing, a missing reference, and not as Empty.
    EXPECT_TRUE(get(cell, QStringLiteral("ListItems")).isNothing());
    EXPECT_TRUE(get(cell, QStringLiteral("LinkInfo")).isObject());   // created on first read
}

TEST(LayoutObjects, AliasesAndViewsShareTheirMember)
{
    struct Case {
        const char* cls;
        const char* alias;
        const char* member;
        Variant value;
    };
    // Each row writes through the alias and reads through the member, so only that direction is
    // checked here. Browser starts as True, which is why its row writes False: a write that went
    // nowhere would be noticed.
    const Case cases[] = {
        {"DSInfo", "lID", "LOID", Variant(7777)},
        {"DSInfo", "bLocked", "Locked", Variant(true)},
        {"DSInfo", "bBrowser", "Browser", Variant(false)},
        {"MDInfo", "lID", "LOID", Variant(7777)},
        {"CellInfo", "ListTable", "ListShowTable", Variant("GRArticle")},
        {"LinkInfo", "IDLinkForm", "FormID", Variant(17)},
        {"LinkInfo", "LinkFormID", "FormID", Variant(18)},
        {"LinkInfo", "Filter", "LinkFilter", Variant("ID=5")},
        {"LinkInfo", "Order", "LinkOrder", Variant("Code")},
    };
    for (const Case& c : cases) {
        std::shared_ptr<LayoutObject> o = newLayoutObject(QString::fromLatin1(c.cls));
        set(o, QString::fromLatin1(c.alias), c.value);
        EXPECT_TRUE(sameLayout(get(o, QString::fromLatin1(c.member)), c.value)) << c.cls << "." << c.alias;
    }

    // Locked is the negation of Editable.
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    set(cell, QStringLiteral("Locked"), Variant(true));
    EXPECT_FALSE(cell->editable());
    set(cell, QStringLiteral("Editable"), Variant(true));
    EXPECT_FALSE(get(cell, QStringLiteral("Locked")).toBool());

    // ListShow splits at its first point; without a point both halves are emptied.
    set(cell, QStringLiteral("ListShow"), Variant("GRUnit.Name.Short"));
    EXPECT_EQ(cell->text(CellInfo::ListShowTable), QStringLiteral("GRUnit"));
    EXPECT_EQ(cell->text(CellInfo::ListShowField), QStringLiteral("Name.Short"));
    // Reading joins the two halves with a point again, so text with several points survives the
    // round trip.
    EXPECT_EQ(get(cell, QStringLiteral("ListShow")).toText(), QStringLiteral("GRUnit.Name.Short"));
    set(cell, QStringLiteral("ListShow"), Variant("NoPoint"));
    // With both halves empty the result is an empty text and not a lone point. The earlier
    // GRUnit.Name.Short must not remain after a value that cannot be split.
    EXPECT_EQ(get(cell, QStringLiteral("ListShow")).toText(), QString());

    // ValueList is ListItems.
    const std::shared_ptr<ValueItems> items = ValueItems::make();
    set(cell, QStringLiteral("ValueList"), Variant(ObjectPtr(items)));
    // The pointers are compared, so the alias has to store the same list and not a copy of it.
    EXPECT_EQ(cell->listItems(), items);

    // A cell's IDLinkForm and LinkQELIndex are its LinkInfo's form id and index;
    // a new LinkInfo brings its own.
    set(cell, QStringLiteral("IDLinkForm"), Variant(17));
    set(cell, QStringLiteral("LinkQELIndex"), Variant("QELArticles"));
    // The two writes above went through the cell, yet their values are found in the link object.
    // Code that holds this pointer sees what is written by way of the cell.
    std::shared_ptr<LinkInfo> link = cell->linkInfo();
    EXPECT_EQ(link->formId(), 17);
    EXPECT_EQ(link->formIndex(), QStringLiteral("QELArticles"));
    // This link has an id but no index. After it replaces the old one, the cell must report 42 and
    // an empty index, and nothing of the earlier QELArticles may remain.
    const std::shared_ptr<LinkInfo> other = LinkInfo::make();
    other->setFormId(42);
    set(cell, QStringLiteral("LinkInfo"), Variant(ObjectPtr(other)));
    EXPECT_EQ(get(cell, QStringLiteral("IDLinkForm")).toLong(), 42);
    EXPECT_EQ(get(cell, QStringLiteral("LinkQELIndex")).toText(), QString());
    set(cell, QStringLiteral("LinkInfo"), Variant::nothing());
    // With LinkInfo set to Nothing the accessor still answers, and gives 0 instead of raising an
    // error.
    EXPECT_EQ(cell->idLinkForm(), 0);
    set(cell, QStringLiteral("IDLinkForm"), Variant(5));   // a link id brings a new LinkInfo
    EXPECT_EQ(cell->idLinkForm(), 5);

    // So is its LinkFilter.
    set(cell, QStringLiteral("LinkFilter"), Variant("Active = True"));
    EXPECT_EQ(cell->linkInfo()->text(LinkInfo::LinkFilter), QStringLiteral("Active = True"));

    // A sheet's form id and index are those of its LnkInfo.
    const std::shared_ptr<SheetInfo> sheet = SheetInfo::make();
    set(sheet, QStringLiteral("lIDQELForms"), Variant(12));
    set(sheet, QStringLiteral("QELFormIndex"), Variant("QELInvoice"));
    EXPECT_EQ(sheet->link()->formId(), 12);
    // The id is read through the typed accessor and the index through the member name LnkInfo, so
    // both routes have to reach the same link object.
    EXPECT_EQ(get(get(sheet, QStringLiteral("LnkInfo")).toObject(), QStringLiteral("FormIndex")).toText(),
              QStringLiteral("QELInvoice"));
}

// slot() shows the value as stored, which proves that the conversion happens on writing and not on
// reading. Expected failures go through errorOf, which gives the error number raised by the call.
TEST(LayoutObjects, WritesAreConvertedToTheMembersKind)
{
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    set(cell, QStringLiteral("Width"), Variant("1500"));
    EXPECT_EQ(cell->slot(CellInfo::Width).kind(), Variant::Kind::Long);
    EXPECT_EQ(cell->width(), 1500);
    set(cell, QStringLiteral("Caption"), Variant(5));
    EXPECT_EQ(get(cell, QStringLiteral("Caption")).toText(), QStringLiteral("5"));
    set(cell, QStringLiteral("Editable"), Variant::null());
    // Null is accepted here and turned into the kind's zero value: False for a flag, though
    // Editable starts as True, and an empty text for Format. No error is raised.
    EXPECT_FALSE(cell->editable());
    set(cell, QStringLiteral("Format"), Variant::null());
    EXPECT_EQ(cell->format(), QString());
    set(cell, QStringLiteral("Row"), Variant(3));
    // The plain number 3 is a Long when written, and the member's kind narrows it to Integer.
    EXPECT_EQ(cell->slot(CellInfo::Row).kind(), Variant::Kind::Integer);
    // TempCType reads as Type until it is written.
    cell->setType(4);
    EXPECT_EQ(get(cell, QStringLiteral("TempCType")).toLong(), 4);
    set(cell, QStringLiteral("TempCType"), Variant(1));
    // Type was set to 4 above, so 1 can only come from the member's own written value.
    EXPECT_EQ(get(cell, QStringLiteral("TempCType")).toLong(), 1);

    struct Bad {
        const char* member;
        Variant value;
        int32_t error;
    };
    // Three kinds of failure are kept apart: a value that cannot be converted is a type mismatch,
    // a plain value where an object belongs lacks an object, and an object of the wrong class is
    // again a type mismatch.
    const Bad bad[] = {
        {"Width", Variant("wide"), qel::err::TypeMismatch},
        {"LinkInfo", Variant(5), qel::err::ObjectRequired},
        {"LinkInfo", Variant(ObjectPtr(CellInfo::make())), qel::err::TypeMismatch},
        {"ListItems", Variant("x"), qel::err::ObjectRequired},
        {"NoSuchMember", Variant(1), qel::err::NoSuchMember},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(errorOf([&] { set(cell, QString::fromLatin1(b.member), b.value); }), b.error) << b.member;
    // Width is a plain member without an index, so an argument on reading is an error and is not
    // ignored.
    EXPECT_EQ(errorOf([&] { get(cell, QStringLiteral("Width"), {Variant(1)}); }), qel::err::WrongArgumentCount);
}

// Caption and a label's Expr are read and written in the cell's caption
// language; an unset language falls back to the base text.
TEST(LayoutObjects, CaptionLanguages)
{
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    set(cell, QStringLiteral("Caption"), Variant("Artikkel"));
    set(cell, QStringLiteral("Caption"), Variant("Article"), {Variant(3)});
    // The second write named language 3 as its argument. That neither changes the cell's Language,
    // still 0, nor touches the base text.
    EXPECT_EQ(get(cell, QStringLiteral("Caption")).toText(), QStringLiteral("Artikkel"));
    set(cell, QStringLiteral("Language"), Variant(3));
    EXPECT_EQ(get(cell, QStringLiteral("Caption")).toText(), QStringLiteral("Article"));
    set(cell, QStringLiteral("Language"), Variant(8));
    EXPECT_EQ(get(cell, QStringLiteral("Caption")).toText(), QStringLiteral("Artikkel"));   // no Finnish text
    // An explicit language argument switches the fallback off, so a caller can tell a missing
    // translation from one that equals the base text.
    EXPECT_EQ(get(cell, QStringLiteral("Caption"), {Variant(8)}).toText(), QString());     // as stored
    set(cell, QStringLiteral("Caption"), Variant("Artikla"));
    // The write without an argument went to language 8, the cell's current one. The base text in
    // language 0 has to stay as it was.
    EXPECT_EQ(cell->langText(CellInfo::Caption, 8), QStringLiteral("Artikla"));
    EXPECT_EQ(cell->langText(CellInfo::Caption, 0), QStringLiteral("Artikkel"));

    // A label's text follows the language; a field name does not.
    set(cell, QStringLiteral("Language"), Variant(0));
    set(cell, QStringLiteral("Expr"), Variant("Hind"));
    set(cell, QStringLiteral("Expr"), Variant("Price"), {Variant(3)});
    set(cell, QStringLiteral("Language"), Variant(3));
    // The cell still has its initial Type 0, for which Expr is shown text and follows Language 3.
    EXPECT_EQ(cell->expr(), QStringLiteral("Price"));
    cell->setType(1);
    // With Type 1 the same member holds a field name, so the base text Hind is returned although
    // Language is still 3.
    EXPECT_EQ(cell->expr(), QStringLiteral("Hind"));
    set(cell, QStringLiteral("Expr"), Variant("Price"));
    // Writing follows the same rule: for Type 1 the value goes to language 0, whatever the current
    // Language is. Stored under 3, the new field name would never be read back.
    EXPECT_EQ(cell->langText(CellInfo::Expr, 0), QStringLiteral("Price"));

    // Row sheets and multi-sheet tabs have captions per language too.
    const std::shared_ptr<BrowInfo> sheet = BrowInfo::make();
    set(sheet, QStringLiteral("Caption"), Variant("Read"));
    set(sheet, QStringLiteral("Caption"), Variant("Rows"), {Variant(3)});
    set(sheet, QStringLiteral("Language"), Variant(3));
    EXPECT_EQ(sheet->caption(), QStringLiteral("Rows"));
    const std::shared_ptr<SheetInfo> tab = SheetInfo::make();
    set(tab, QStringLiteral("sCaption"), Variant("Arved"));
    set(tab, QStringLiteral("Language"), Variant(4));
    set(tab, QStringLiteral("sCaption"), Variant("Arved (et)"));
    set(tab, QStringLiteral("Language"), Variant(0));
    // The write made under Language 4 must not have replaced the base caption, which shows again
    // once Language is back at 0.
    EXPECT_EQ(get(tab, QStringLiteral("sCaption")).toText(), QStringLiteral("Arved"));
}

TEST(LayoutObjects, CurrencyViewChangesTheFieldOfAmountCells)
{
    struct Case {
        int type;
        const char* expr;
        const char* view;
        const char* expected;
    };
    // Type 12 takes the suffix for both views, and the view's letter case does not matter:
    // TotalAmount with ref becomes TotalAmountRef. Type 18 changes only for REF, and Type 1 not at
    // all. The expression @calc@x and an empty one are left alone, so no suffix ends up on
    // something that is not a field.
    const Case cases[] = {
        {12, "TotalAmount", "", "TotalAmount"},
        {12, "TotalAmount", "BASE", "TotalAmountBase"},
        {12, "TotalAmount", "ref", "TotalAmountRef"},
        {18, "TotalAmount", "BASE", "TotalAmount"},
        {18, "TotalAmount", "REF", "TotalAmountRef"},
        {1, "TotalAmount", "REF", "TotalAmount"},
        {12, "@calc@x", "REF", "@calc@x"},
        {12, "", "BASE", ""},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<CellInfo> cell = CellInfo::make();
        cell->setType(c.type);
        set(cell, QStringLiteral("Expr"), Variant(c.expr));
        set(cell, QStringLiteral("CurrencyView"), Variant(c.view));
        EXPECT_EQ(get(cell, QStringLiteral("Expr")).toText(), QString::fromLatin1(c.expected))
            << c.type << " " << c.view;
        // baseKey() gives the stored expression without any suffix. The view changes only what is
        // read and never what is kept.
        EXPECT_EQ(cell->baseKey(), QString::fromLatin1(c.expr));
    }
}

// Cell arrays are Basic arrays of object references: a copy of the array
// shares the cells, the elements are reached by index through the member.
TEST(LayoutObjects, CellArraysShareTheirCells)
{
    const std::shared_ptr<DSInfo> ds = DSInfo::make();
    // The bounds come in pairs, lower then upper, so this array has rows 0 to 1 and columns 0 to
    // 2. The elements start out Empty.
    Variant cells = newArray2(0, 1, 0, 2);
    const std::shared_ptr<CellInfo> a = CellInfo::make();
    cells.mutableArray().at({1, 2}) = Variant(ObjectPtr(a));
    set(ds, QStringLiteral("CellArray"), cells);

    // Reading the member gives a separate array, but its elements refer to the same cells. The
    // caption set through the copy is therefore visible in a.
    Variant copy = get(ds, QStringLiteral("CellArray"));
    copy.mutableArray().at({1, 2}).toObject()->set(QStringLiteral("Caption"), Variant("shared"));
    EXPECT_EQ(a->caption(), QStringLiteral("shared"));
    EXPECT_EQ(ds->cell(1, 2), a);
    // An Empty element gives a null pointer, so callers of cell() must check the result before
    // using it.
    EXPECT_FALSE(ds->cell(0, 0));
    EXPECT_FALSE(ds->cell(5, 5));   // outside the bounds: no cell

    // Elements by index through the member; a write changes the object's own array.
    EXPECT_TRUE(Variant::sameObject(get(ds, QStringLiteral("CellArray"), {Variant(1), Variant(2)}), Variant(ObjectPtr(a))));
    const std::shared_ptr<CellInfo> b = CellInfo::make();
    set(ds, QStringLiteral("CellArray"), Variant(ObjectPtr(b)), {Variant(0), Variant(0)});
    EXPECT_EQ(ds->cell(0, 0), b);
    EXPECT_TRUE(copy.array().at({0, 0}).isEmpty());   // the earlier copy keeps its own array
    // Row 2 lies beyond the upper bound 1. Unlike cell(), which answers with no cell, an indexed
    // read through the member raises an error.
    EXPECT_EQ(errorOf([&] { get(ds, QStringLiteral("CellArray"), {Variant(2), Variant(0)}); }),
              qel::err::SubscriptOutOfRange);

    // A row sheet counts its columns up to the first empty element.
    const std::shared_ptr<BrowInfo> sheet = BrowInfo::make();
    // Elements 0, 1 and 3 of 21 are filled. The count stops at the gap in element 2 and gives 2,
    // so the cell behind the gap is not counted.
    Variant cols = newArray1(0, 20);
    cols.mutableArray().at(0) = Variant(ObjectPtr(CellInfo::make()));
    cols.mutableArray().at(1) = Variant(ObjectPtr(CellInfo::make()));
    cols.mutableArray().at(3) = Variant(ObjectPtr(CellInfo::make()));
    sheet->setCellArray(cols);
    EXPECT_EQ(get(sheet, QStringLiteral("ColCount")).toLong(), 2);
}

TEST(LayoutObjects, CopyIsDeep)
{
    const std::shared_ptr<DSInfo> ds = DSInfo::make();
    Variant cells = newArray1(0, 1);
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    cell->setCaption(QStringLiteral("Code"));
    // linkInfo() creates the link on this first use, so the copy has a nested object to duplicate
    // besides the value list.
    cell->linkInfo()->setFormIndex(QStringLiteral("QELArticles"));
    const std::shared_ptr<ValueItems> items = ValueItems::make();
    items->add(Variant(1), QStringLiteral("One"));
    cell->setSlot(CellInfo::ListItems, Variant(ObjectPtr(items)));
    cells.mutableArray().at(0) = Variant(ObjectPtr(cell));
    ds->setCellArray(cells);
    ds->setSlot(DSInfo::IsLayoutChanged, Variant(true));

    const ObjectPtr copy = get(ds, QStringLiteral("Copy")).toObject();
    // Equal content is checked first and separate identity below. This comparison does not look at
    // run-time state, which is why IsLayoutChanged needs its own check.
    EXPECT_TRUE(sameLayout(Variant(ObjectPtr(ds)), Variant(copy)));
    const auto copied = std::dynamic_pointer_cast<DSInfo>(copy);
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->flag(DSInfo::IsLayoutChanged));   // run-time state is copied too
    const std::shared_ptr<CellInfo> copiedCell = copied->cell(0);
    ASSERT_TRUE(copiedCell);
    EXPECT_NE(copiedCell, cell);
    // The copy is changed at three levels: in the cell itself, in its link and in its value list.
    // A reference shared at any of them would show up in the originals checked afterwards.
    copiedCell->setCaption(QStringLiteral("Changed"));
    copiedCell->linkInfo()->setFormIndex(QStringLiteral("Other"));
    copiedCell->listItems()->add(Variant(2), QStringLiteral("Two"));
    EXPECT_EQ(cell->caption(), QStringLiteral("Code"));
    EXPECT_EQ(cell->linkQELIndex(), QStringLiteral("QELArticles"));
    EXPECT_EQ(items->count(), 1);
}

TEST(LayoutObjects, ValueItems)
{
    const ObjectPtr list = qel::createObject(QStringLiteral("ValueItems"));
    list->call(QStringLiteral("Add"), {Variant("A"), Variant("Active")});
    list->call(QStringLiteral("Add"), {Variant(true), Variant("Yes")});
    list->call(QStringLiteral("Add"), {Variant(2), Variant("Two")});
    EXPECT_EQ(get(list, QStringLiteral("Count")).toLong(), 3);
    // Positions count from 1, in the order of adding: A is 1, True is 2 and the number 2 is 3.
    // Text and Value take a position, whereas TextOf and KeyOf search by content.
    EXPECT_EQ(get(list, QStringLiteral("Text"), {Variant(2)}).toText(), QStringLiteral("Yes"));
    EXPECT_EQ(get(list, QStringLiteral("Value"), {Variant(1)}).toText(), QStringLiteral("A"));
    // The key was added as a Long and is looked up as an Integer, so keys are matched by value and
    // not by number kind.
    EXPECT_EQ(get(list, QStringLiteral("TextOf"), {Variant::fromInteger(2)}).toText(), QStringLiteral("Two"));
    // A search that finds nothing gives Empty, while a position outside the list, such as 4 of 3
    // below, is an error.
    EXPECT_TRUE(get(list, QStringLiteral("TextOf"), {Variant("B")}).isEmpty());
    EXPECT_EQ(get(list, QStringLiteral("KeyOf"), {Variant("ACTIVE")}).toText(), QStringLiteral("A"));
    EXPECT_TRUE(get(list, QStringLiteral("KeyOf"), {Variant("None")}).isEmpty());
    EXPECT_EQ(errorOf([&] { get(list, QStringLiteral("Text"), {Variant(4)}); }), qel::err::SubscriptOutOfRange);
    // Remove takes a position. The later entries move up by one, so Yes goes from 2 to 1, and
    // positions remembered before the call no longer fit.
    list->call(QStringLiteral("Remove"), {Variant(1)});
    EXPECT_EQ(get(list, QStringLiteral("Text"), {Variant(1)}).toText(), QStringLiteral("Yes"));
    std::vector<Variant> texts = list->enumerate();
    // Enumerating yields the texts and not the keys. The size is asserted because the next line
    // indexes the vector directly.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].toText(), QStringLiteral("Two"));
    list->call(QStringLiteral("Clear"), {});
    EXPECT_EQ(get(list, QStringLiteral("Count")).toLong(), 0);
}

TEST(LayoutObjects, DisplayArray)
{
    const ObjectPtr a = qel::createObject(QStringLiteral("QELLayout.DisplayArray"));
    // ReDim takes lower and upper bound for the rows, then for the columns: 0 to 2 and 0 to 1 give
    // 3 rows and 2 columns. Count and UpperBound number these dimensions from 1.
    a->call(QStringLiteral("ReDim"), {Variant(0), Variant(2), Variant(0), Variant(1)});
    EXPECT_EQ(get(a, QStringLiteral("Count"), {Variant(1)}).toLong(), 3);
    EXPECT_EQ(get(a, QStringLiteral("Count"), {Variant(2)}).toLong(), 2);
    set(a, QStringLiteral("Value"), Variant("x"), {Variant(2), Variant(1)});
    set(a, QStringLiteral("Value"), Variant("y"), {Variant(0), Variant(0)});
    EXPECT_EQ(get(a, QStringLiteral("Value"), {Variant(2), Variant(1)}).toText(), QStringLiteral("x"));

    // Growing and shrinking keeps what still fits.
    a->call(QStringLiteral("ReDim"), {Variant(0), Variant(4), Variant(0), Variant(3)});
    EXPECT_EQ(get(a, QStringLiteral("Value"), {Variant(2), Variant(1)}).toText(), QStringLiteral("x"));
    EXPECT_TRUE(get(a, QStringLiteral("Value"), {Variant(4), Variant(3)}).isEmpty());
    // The upper row bound falls from 4 to 1, so row 2 and its x are dropped, while y at (0, 0)
    // still fits and is kept.
    a->call(QStringLiteral("ReDim"), {Variant(0), Variant(1), Variant(0), Variant(3)});
    EXPECT_EQ(get(a, QStringLiteral("Value"), {Variant(0), Variant(0)}).toText(), QStringLiteral("y"));
    EXPECT_EQ(get(a, QStringLiteral("UpperBound"), {Variant(1)}).toLong(), 1);

    struct Bad {
        int row, col;
    };
    // The bounds are now rows 0 to 1 and columns 0 to 3. Each pair lies just one step outside:
    // above the rows, below them, and above the columns.
    for (Bad b : {Bad{2, 0}, Bad{-1, 0}, Bad{0, 4}})
        EXPECT_EQ(errorOf([&] { get(a, QStringLiteral("Value"), {Variant(b.row), Variant(b.col)}); }),
                  qel::err::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { get(a, QStringLiteral("Count"), {Variant(3)}); }), qel::err::SubscriptOutOfRange);
    a->call(QStringLiteral("Clear"), {});
    // Element (0, 0) can still be read after Clear, which shows that the contents go but the array
    // keeps at least this place.
    EXPECT_TRUE(get(a, QStringLiteral("Value"), {Variant(0), Variant(0)}).isEmpty());
}

TEST(LayoutObjects, CreatedByName)
{
    ASSERT_TRUE(kRegistered);
    for (const char* cls : kClasses) {
        // Both the bare name and the one with the QELLayout prefix have to lead to the same class.
        for (const QString& progId : QStringList{QString::fromLatin1(cls), QStringLiteral("QELLayout.") + QLatin1String(cls)}) {
            const ObjectPtr o = qel::createObject(progId);
            ASSERT_TRUE(o) << progId.toStdString();
            EXPECT_EQ(o->typeName(), QString::fromLatin1(cls));
        }
    }
    // An unknown name gives a null pointer and not an error, so the caller has to check.
    EXPECT_FALSE(newLayoutObject(QStringLiteral("Nothing")));
}

TEST(LayoutObjects, LinkInfoText)
{
    const std::shared_ptr<LinkInfo> link = LinkInfo::make();
    EXPECT_FALSE(link->namesForm());
    set(link, QStringLiteral("FormDXCode"), Variant("ART"));
    EXPECT_EQ(link->defaultValue().toText(), QStringLiteral("ART"));
    set(link, QStringLiteral("FormIndex"), Variant("QELArticles"));
    // FormDXCode is still set, so this shows the precedence: the index wins, and the code is used
    // only while there is no index.
    EXPECT_EQ(link->defaultValue().toText(), QStringLiteral("QELArticles"));
    set(link, QStringLiteral("LinkText"), Variant("Articles (QELArticles)"));
    EXPECT_EQ(get(link, QStringLiteral("DisplayText")).toText(), QStringLiteral("Articles (QELArticles)"));
    // By now the code, the index and the text are all set, so this check does not tell which of
    // them makes the link name a form.
    EXPECT_TRUE(link->namesForm());
}

TEST(LayoutObjects, EqualityComparesTheStoredLayout)
{
    // Each call builds its own array and cell, so two results can only be equal by content and
    // never through a shared reference.
    auto makeLayout = [] {
        const std::shared_ptr<DSInfo> ds = DSInfo::make();
        Variant cells = newArray2(0, 1, 0, 1);
        const std::shared_ptr<CellInfo> c = CellInfo::make();
        c->setCaption(QStringLiteral("Code"));
        c->setLangText(CellInfo::Caption, 3, QStringLiteral("Code (en)"));
        cells.mutableArray().at({0, 1}) = Variant(ObjectPtr(c));
        ds->setCellArray(cells);
        return ds;
    };
    const std::shared_ptr<DSInfo> a = makeLayout();
    const std::shared_ptr<DSInfo> b = makeLayout();
    EXPECT_TRUE(sameLayout(Variant(ObjectPtr(a)), Variant(ObjectPtr(b))));

    // Run-time state does not count; a link never read equals an empty one.
    b->cell(0, 1)->setSlot(CellInfo::Row, Variant(5));
    b->cell(0, 1)->setSlot(CellInfo::DataType, Variant(10));
    b->setSlot(DSInfo::ServerID, Variant(2));
    // The call is made for its side effect: b now holds an empty link object that a lacks.
    b->cell(0, 1)->linkInfo();
    EXPECT_TRUE(sameLayout(Variant(ObjectPtr(a)), Variant(ObjectPtr(b))));

    QString diff;
    b->cell(0, 1)->setLangText(CellInfo::Caption, 3, QStringLiteral("Other"));
    EXPECT_FALSE(layoutEquals(Variant(ObjectPtr(a)), Variant(ObjectPtr(b)), &diff));
    // The difference begins with the path to the first mismatch: array indexes, then the member,
    // then the language in brackets. Only the start is compared, because more text may follow.
    EXPECT_TRUE(diff.startsWith(QStringLiteral("CellArray(0, 1).Caption(3)"))) << diff.toStdString();

    const std::shared_ptr<DSInfo> c = makeLayout();
    c->cell(0, 1)->linkInfo()->setFormId(3);
    EXPECT_FALSE(layoutEquals(Variant(ObjectPtr(a)), Variant(ObjectPtr(c)), &diff));
    EXPECT_TRUE(diff.startsWith(QStringLiteral("CellArray(0, 1).LinkInfo"))) << diff.toStdString();

    const std::shared_ptr<DSInfo> d = makeLayout();
    // This array has one column more and no cells at all. The differing bounds have to be
    // reported, and not the missing cell at (0, 1).
    d->setCellArray(newArray2(0, 1, 0, 2));
    EXPECT_FALSE(layoutEquals(Variant(ObjectPtr(a)), Variant(ObjectPtr(d)), &diff));
    EXPECT_TRUE(diff.contains(QStringLiteral("bounds"))) << diff.toStdString();

    // Values of the same class compare by value; Null equals Null.
    EXPECT_TRUE(layoutEquals(Variant::fromInteger(5), Variant(5.0)));
    EXPECT_TRUE(layoutEquals(Variant::null(), Variant::null()));
    // Only numbers are equal across kinds. The text 5 is not the number 5, and Empty is not Null,
    // so a change between these counts as a change of the layout.
    EXPECT_FALSE(layoutEquals(Variant("5"), Variant(5)));
    EXPECT_FALSE(layoutEquals(Variant(), Variant::null()));
}

// A layout that refers back to itself cannot be written, copied or compared:
// each ends with an error instead of running out of stack.
TEST(LayoutObjects, SelfReferenceEndsWithAnError)
{
    const std::shared_ptr<CellInfo> cell = CellInfo::make();
    // The cell now holds a shared pointer to itself, so its reference count cannot reach zero
    // until the slot is emptied at the end. The checks between are EXPECTs, which do not leave the
    // test early, so that clean-up is reached after a failed check too.
    cell->setSlot(CellInfo::ListItems, Variant(ObjectPtr(cell)));
    const Variant v{ObjectPtr(cell)};
    EXPECT_EQ(errorOf([&] { cell->getScript(QString(), 0); }), 28);
    EXPECT_EQ(errorOf([&] { cell->clone(); }), 28);
    // The comparison needs a second, separate loop. At each level it then meets two different
    // objects, so a shortcut for identical references cannot end the descent.
    const std::shared_ptr<CellInfo> other = CellInfo::make();
    other->setSlot(CellInfo::ListItems, Variant(ObjectPtr(other)));
    EXPECT_EQ(errorOf([&] { layoutEquals(v, Variant(ObjectPtr(other))); }), 28);
    cell->setSlot(CellInfo::ListItems, Variant::nothing());   // let the cell go
    other->setSlot(CellInfo::ListItems, Variant::nothing());
}
