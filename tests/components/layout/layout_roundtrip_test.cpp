// The round trip of the layout-script dialect: a layout written by GetScript
// into the window's section and run again through the Basic engine, as a
// data window runs its form's layout, gives back an equal layout, member by
// member. Layouts come from a hand-written script and from a generator that
// fills every stored member of every class with awkward values.
#include "layout_run.h"
#include "layout_test_support.h"

#include "components/basic/engine.h"

#include <random>

using namespace layouttest;
using qel::basic::Engine;

namespace {

// Checks that a layout survives being written as script and run again. Layouts come from
// LayoutGenerator or from a script run by runLayout; regenerateLayoutSection turns them into text,
// runLayout executes that text on a new layout object, and the result is compared with the
// original. In the generated tests roundTrip() carries out these steps and also demands that the
// second writing gives identical text. The last test puts an export and an import of form
// references between writing and running. The layout classes are registered while this constant is
// initialized, ahead of the tests that create objects by class name.
const bool kClassesRegistered = (registerLayoutClasses(), true);

// What the engine must run for the dialect: With blocks on the layout object,
// on array elements and on owned objects, arrays of objects, New of the
// layout classes, member writes with a language argument. Empty when it can.
QString missingEngineSupport()
{
    // The statements leave three values to look for afterwards: 3 through the outer With, the
    // caption "x" plus a line break through the array element, and 4 through the owned LinkInfo
    // object.
    const QString probe = QStringLiteral(
        "Public Function Browser_Layout() As Boolean\r\n"
        "With DS\r\n"
        "\tDim aCells() As Variant\r\n"
        "\t.LOID = 3\r\n"
        "\tReDim aCells(0 To 1)\r\n"
        "\tSet aCells(0) = New CellInfo\r\n"
        "\tWith aCells(0)\r\n"
        "\t\t.Caption(3) = \"x\" & vbCrLf\r\n"
        "\t\tWith .LinkInfo\r\n"
        "\t\t\t.IDLinkForm = 4\r\n"
        "\t\tEnd With\r\n"
        "\tEnd With\r\n"
        "\t.CellArray = aCells\r\n"
        "End With\r\n"
        "Browser_Layout = True\r\n"
        "End Function\r\n");
    const RunResult r = runLayout(probe, LayoutWindow::List);
    if (r.error != 0)
        return QStringLiteral("the Basic engine stops the dialect's basic form (With blocks on objects, arrays of "
                              "objects, New CellInfo) with error %1 at line %2: %3")
            .arg(r.error)
            .arg(r.line)
            .arg(r.text);
    // The cast holds because runLayout makes a DSInfo for the List window; for MultiDoc it would
    // be an MDInfo.
    const auto ds = std::static_pointer_cast<DSInfo>(r.layout);
    // A run without an error is not enough, since writes could go astray unnoticed. The cell is
    // tested for null before its caption and link are read, so a lost array gives the message
    // below and not a crash.
    if (ds->loid() != 3 || !ds->cell(0) || ds->cell(0)->langText(CellInfo::Caption, 3) != QStringLiteral("x\r\n") ||
        ds->cell(0)->idLinkForm() != 4)
        return QStringLiteral("the Basic engine runs the dialect's basic form without error but the layout does not "
                              "get the values (With blocks on objects or member writes with arguments)");
    return QString();
}

// Writes the layout into a fresh section, runs it, and compares.
::testing::AssertionResult roundTrip(const std::shared_ptr<LayoutObject>& original, LayoutWindow window,
                                     std::shared_ptr<LayoutObject>* back = nullptr)
{
    // The starting text holds just a comment line, so the layout function that runLayout looks for
    // has to come from the writer. Without one the run ends with error -1.
    const QString script = regenerateLayoutSection(QStringLiteral("' generated\r\n"), window, *original);
    const RunResult r = runLayout(script, window);
    // The whole generated script is appended to the failure, because the line number in the
    // message means little without the text.
    if (!ranWell(r))
        return ranWell(r) << "\n" << script.toStdString();
    QString diff;
    if (!layoutEquals(Variant(ObjectPtr(original)), Variant(ObjectPtr(r.layout)), &diff))
        return ::testing::AssertionFailure() << "differs at " << diff.toStdString();
    // Stable: the layout read back writes the same text.
    const QString again = regenerateLayoutSection(QStringLiteral("' generated\r\n"), window, *r.layout);
    // The texts are compared character by character, so the order of members, the array bounds and
    // the form of each literal must settle after one pass.
    if (again != script)
        return ::testing::AssertionFailure() << "the text written again differs";
    // Set only when every check has passed; on failure the caller's pointer keeps its old value.
    if (back)
        *back = r.layout;
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- generator

class LayoutGenerator {
public:
    // In one build the same seed gives the same layout, so a failing case can be run again by its
    // name. A draw added or removed anywhere in the class changes what follows it for every seed.
    explicit LayoutGenerator(unsigned seed) : m_rng(seed) {}

    // The root class has to match the one runLayout creates for the window. object() fills the
    // members first, and the cell and sheet arrays are set afterwards, because their shape depends
    // on the window and not on the class.
    std::shared_ptr<LayoutObject> layout(LayoutWindow window)
    {
        if (window == LayoutWindow::MultiDoc) {
            std::shared_ptr<LayoutObject> md = object(QStringLiteral("MDInfo"));
            // The upper bound is 1 to 8, so the array has 2 to 9 places, of which array1 may fill
            // none.
            md->setSlot(MDInfo::ASI, array1(QStringLiteral("SheetInfo"), 0, between(1, 8), false));
            return md;
        }
        std::shared_ptr<LayoutObject> ds = object(QStringLiteral("DSInfo"));
        if (window == LayoutWindow::List) {
            ds->setSlot(DSInfo::CellArray, array1(QStringLiteral("CellInfo"), 0, 20, true));
            // A list layout has one row of columns and nothing else, so both members that belong
            // to a document sheet are emptied after object() has run.
            ds->setSlot(DSInfo::ListCells, Variant());
            ds->setSlot(DSInfo::BrowArray, Variant());
        } else {
            // Counts, not bounds: 4 rows and 3 columns give an array of 0 To 3, 0 To 2.
            const int rows = between(2, 12);
            const int cols = between(2, 6);
            Variant header = newArray2(0, rows - 1, 0, cols - 1);
            // About three places in ten stay unset, anywhere in the grid, so the element indexes
            // written to the script cannot simply be counted up.
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    if (chance(70))
                        header.mutableArray().at({r, c}) = Variant(ObjectPtr(object(QStringLiteral("CellInfo"))));
            ds->setSlot(DSInfo::CellArray, header);
            ds->setSlot(DSInfo::ListCells, array1(QStringLiteral("CellInfo"), 0, 20, true));
            ds->setSlot(DSInfo::BrowArray, array1(QStringLiteral("BrowInfo"), 0, 20, false));
        }
        return ds;
    }

private:
    // Both ends are included, and lo must not be greater than hi. Each call moves the shared
    // generator on.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // The draw runs from 1 to 100, so chance(15) holds for 1 to 15, and 0 and 100 would mean never
    // and always.
    bool chance(int percent) { return between(1, 100) <= percent; }

    QString someText()
    {
        // Quotes have to be doubled, line breaks and control characters have to leave the literal,
        // and form-reference tokens have to be split. Entries such as "End Function" check that
        // text inside a literal is not taken for the end of the section. The last entry joins 300
        // letters, a line break and 40 quotes, which double to 80.
        static const QString pool[] = {
            QStringLiteral("Code"),
            QStringLiteral("Partner.Name"),
            QStringLiteral("@GRArticle#Price#Hind"),
            QStringLiteral("say \"hi\" and \"\"bye\"\""),
            QStringLiteral("line one\r\nline two\r\n"),
            QStringLiteral("lf\nonly\ttab"),
            QStringLiteral("lone\rcr"),
            QStringLiteral("If x.IDLinkForm = 5 Then y.lIDQELForms = 6"),
            QStringLiteral("õun Ääre Šokk ķēde Öljy"),
            QStringLiteral("Select * From GRArticle Where Code Like 'A%'"),
            QString(QChar(1)) + QStringLiteral("bell") + QChar(7) + QChar(0x7F),
            QStringLiteral(" leading and trailing "),
            QStringLiteral("'not a comment"),
            QStringLiteral("Sub Main"),
            QStringLiteral("End Function"),
            QString(300, u'x') + QStringLiteral("\r\n") + QString(40, u'"'),
        };
        return pool[between(0, int(std::size(pool)) - 1)];
    }

    Variant someValue()
    {
        // Values for list items, which keep the kind of their key: a Long 5 must not come back as
        // an Integer 5.
        switch (between(0, 8)) {
        case 0: return Variant(between(-100000, 100000));
        case 1: return Variant::fromInteger(int16_t(between(-32768, 32767)));
        // Eighths are exact in binary, and some draws are whole, such as 16 / 8 = 2.0, which must
        // still come back as a Double.
        case 2: return Variant(double(between(-1000, 1000)) / 8.0);
        case 3: return Variant(chance(50));
        case 4: return Variant(someText());
        case 5: return Variant::null();
        // Currency counts ten-thousandths, so this range runs from -100 to 100 with four decimals.
        case 6: return Variant(qel::Currency{int64_t(between(-1000000, 1000000))});
        // Quarters of a day after day 45000: a draw of 3 gives 45000.75, a date with the time
        // 18:00.
        case 7: return Variant::fromDate(45000.0 + double(between(0, 1000)) / 4.0);
        default: return Variant(0.1);
        }
    }

    Variant valueFor(const PropDef& d)
    {
        switch (d.kind) {
        case PropKind::Text: return Variant(chance(15) ? QString() : someText());
        case PropKind::Long: {
            // The edges lie around the limits of 16 and 32 bits; 32768 and -32769 are the first
            // values that no longer fit an Integer. The lowest value is written as a subtraction
            // because 2147483648 by itself does not fit an int.
            static const int32_t edges[] = {0, 1, -1, 7, 7777, 2147483647, -2147483647 - 1, 32768, -32769};
            return Variant(int(chance(30) ? edges[between(0, int(std::size(edges)) - 1)] : between(-100000, 100000)));
        }
        // The ordinary range stops at -2000, so the lowest 16-bit value is reached only through
        // the 20 percent branch.
        case PropKind::Integer: return Variant::fromInteger(int16_t(chance(20) ? -32768 : between(-2000, 32767)));
        case PropKind::Bool: return Variant(chance(50));
        // Most thirds have no finite decimal form, so the literal needs full precision to give
        // back the same double.
        case PropKind::Double: return Variant(double(between(-100, 100)) / 3.0);
        default: return Variant();
        }
    }

    // Walks the class's own member table, so a new stored member is covered without a change here
    // if its kind is handled below. Child members and the cells of a BrowInfo call back into this
    // method, directly or through array1().
    std::shared_ptr<LayoutObject> object(const QString& cls)
    {
        std::shared_ptr<LayoutObject> o = newLayoutObject(cls);
        const LayoutClass& c = o->layoutClass();
        for (int s = 0; s < c.count(); ++s) {
            // Members left out keep the value of a new object, which the writer skips, so one
            // object exercises both written and omitted members.
            const PropDef& d = c.def(s);
            if (d.store != Stored || !chance(55))
                continue;
            switch (d.kind) {
            case PropKind::LangText:
                // Language 0 is set first and without a draw; the other languages are then added
                // on top, each with a chance of 30 percent.
                o->setLangText(s, 0, someText());
                for (int l = FirstLanguage; l <= LastLanguage; ++l)
                    if (chance(30))
                        o->setLangText(s, l, someText());
                break;
            case PropKind::Child:
                // Nothing is not the same as an untouched child: it has to be written out, or the
                // new object would keep its own.
                if (chance(10))
                    o->setSlot(s, Variant::nothing());
                else
                    o->setSlot(s, Variant(ObjectPtr(object(QString::fromLatin1(d.text)))));
                break;
            case PropKind::Object: {
                const std::shared_ptr<ValueItems> items = ValueItems::make();
                if (chance(50))
                    items->setSlot(ValueItems::Name, Variant(someText()));
                for (int i = between(0, 5); i > 0; --i)
                    items->add(someValue(), someText());
                o->setSlot(s, Variant(ObjectPtr(items)));
                break;
            }
            case PropKind::Cells:
                // The arrays of other classes are left to layout(), which knows their dimensions
                // for the window.
                if (cls == QLatin1String("BrowInfo"))
                    o->setSlot(s, array1(QStringLiteral("CellInfo"), 0, 20, true));
                break;
            default: o->setSlot(s, valueFor(d)); break;
            }
            // Run-time members get values too: they must not travel.
        }
        // The object made by runLayout does not get these values, so layoutEquals has to pass over
        // run-time members for the test to succeed.
        for (int s = 0; s < c.count(); ++s)
            if (c.def(s).store == RunTime && c.def(s).kind != PropKind::Any && chance(30))
                o->setSlot(s, valueFor(c.def(s)));
        return o;
    }

    // A one-dimensional array of objects of a class, with empty holes when
    // allowed (cell arrays end at their first hole, sheet arrays have none).
    Variant array1(const QString& cls, int lower, int upper, bool holes)
    {
        Variant a = newArray1(lower, upper);
        // For 0 To 20 this draws 0 to 21, so the array can be empty or full, and the places after
        // the filled part keep their initial state.
        const int filled = between(0, upper - lower + 1);
        for (int i = 0; i < filled; ++i) {
            if (holes && chance(10))
                continue;
            // Gives a second sort of hole, an element set to Nothing, beside the places skipped
            // above. When holes is false neither chance is drawn.
            a.mutableArray().at(lower + i) =
                holes && chance(3) ? Variant::nothing() : Variant(ObjectPtr(object(cls)));
        }
        return a;
    }

    std::mt19937 m_rng;
};

}  // namespace

// The basic form of the dialect runs; the message names what the engine lacks.
TEST(LayoutRoundTripScript, EngineRunsTheDialectsBasicForm)
{
    ASSERT_TRUE(kClassesRegistered);
    const QString missing = missingEngineSupport();
    EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
}

class LayoutRoundTrip : public ::testing::TestWithParam<std::tuple<LayoutWindow, unsigned>> {};

TEST_P(LayoutRoundTrip, GeneratedLayoutComesBackEqual)
{
    ASSERT_TRUE(kClassesRegistered);
    const auto [window, seed] = GetParam();
    LayoutGenerator gen(seed);
    const std::shared_ptr<LayoutObject> original = gen.layout(window);
    // roundTrip returns an AssertionResult, so a failure prints the member that differs or the
    // script that did not run.
    EXPECT_TRUE(roundTrip(original, window));
}

using RoundTripParam = std::tuple<LayoutWindow, unsigned>;

// The window's numeric value indexes the names, so their order must follow the enum and a new
// window kind needs an entry. List with seed 3 becomes "List_3".
std::string roundTripName(const ::testing::TestParamInfo<RoundTripParam>& i)
{
    static const char* const names[] = {"List", "Sheet", "MultiDoc"};
    return std::string(names[int(std::get<0>(i.param))]) + "_" + std::to_string(std::get<1>(i.param));
}

// Three windows by six seeds give 18 tests.
INSTANTIATE_TEST_SUITE_P(Windows, LayoutRoundTrip,
                         ::testing::Combine(::testing::Values(LayoutWindow::List, LayoutWindow::Sheet,
                                                              LayoutWindow::MultiDoc),
                                            ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u)),
                         roundTripName);

// A layout script as a designer or a template would write it: built by the
// script, written by GetScript, run again: the same layout.
TEST(LayoutRoundTripScript, ScriptBuiltSheetLayout)
{
    ASSERT_TRUE(kClassesRegistered);
    // Each pass of the loop makes new cells, so the array elements do not share an object: for i =
    // 2, hdr(2, 0) reads "Label 2" and hdr(2, 1) gets LOID 12. Column 2 of the header, the rows
    // after the fifth and the second sheet stay unset on purpose, so the writer meets gaps in all
    // three arrays.
    const QString script = QStringLiteral(
        "Dim DS As Object\r\n"
        "Public Function Sheet_Layout() As Boolean\r\n"
        "Dim c As Object, b As Object, i As Integer, hdr(0 To 3, 0 To 3) As Variant, rows(0 To 20) As Variant\r\n"
        "Dim sheets(0 To 1) As Variant, items As Object\r\n"
        "With DS\r\n"
        "  .lID = 101\r\n"
        "  .Rows = 4: .Cols = 4: .ColWidth = \"1;2;1;2\"\r\n"
        "  .bBrowser = True: .List = True: .LHeight = 30: .BrowMode = 0\r\n"
        "  .When = \"Doc_When\": .Valid = \"Doc_Valid\" & vbCrLf & \"' second line\"\r\n"
        "  For i = 0 To 3\r\n"
        "    Set c = New CellInfo\r\n"
        "    c.Type = 0: c.Expr = \"Label \" & i: c.Expr(3) = \"Label en \" & i: c.Editable = False\r\n"
        "    Set hdr(i, 0) = c\r\n"
        "    Set c = New CellInfo\r\n"
        "    c.Type = 1: c.Expr = \"Field\" & i: c.LOID = i + 10\r\n"
        "    Set hdr(i, 1) = c\r\n"
        "  Next i\r\n"
        "  Set c = New CellInfo\r\n"
        "  c.Type = 4: c.Expr = \"Partner.Name\": c.IDLinkForm = 17: c.LinkQELIndex = \"QELCompanies\"\r\n"
        "  c.LinkInfo.ShortcutIndex = \"QELCompanyList\": c.LinkInfo.LinkType = 1\r\n"
        "  Set hdr(0, 3) = c\r\n"
        "  Set c = New CellInfo\r\n"
        "  c.Type = 8: c.Expr = \"State\"\r\n"
        "  Set items = New ValueItems\r\n"
        "  items.Add \"A\", \"Active\": items.Add \"P\", \"Passive\": items.Add Null, \"(none)\"\r\n"
        "  Set c.ListItems = items\r\n"
        "  Set hdr(1, 3) = c\r\n"
        "  .CellArray = hdr\r\n"
        "  Set b = New BrowInfo\r\n"
        "  b.Caption = \"Read\": b.Caption(3) = \"Rows\": b.Expr = \"SDOrderRow\": b.Alternate = True\r\n"
        "  For i = 0 To 4\r\n"
        "    Set c = New CellInfo\r\n"
        "    c.Type = IIf(i = 2, 12, 1): c.Expr = Choose(i + 1, \"Code\", \"Name\", \"Amount\", \"Quantity\", \"Price\")\r\n"
        "    c.Caption = c.Expr: c.Width = 900 + i * 100: c.Format = IIf(i > 1, \"0.00\", \"\")\r\n"
        "    Set rows(i) = c\r\n"
        "  Next i\r\n"
        "  b.CellArray = rows\r\n"
        "  Set sheets(0) = b\r\n"
        "  .BrowArray = sheets\r\n"
        "End With\r\n"
        "Sheet_Layout = True\r\n"
        "End Function\r\n");
    const RunResult first = runLayout(script, LayoutWindow::Sheet);
    ASSERT_TRUE(ranWell(first));
    const auto ds = std::static_pointer_cast<DSInfo>(first.layout);
    // Row 0, column 3 is the Partner.Name cell; the test stops here if it is missing, since the
    // next line reads through the pointer.
    ASSERT_TRUE(ds->cell(0, 3));
    EXPECT_EQ(ds->cell(0, 3)->idLinkForm(), 17);
    EXPECT_EQ(ds->loid(), 101);

    // The designer writes the section into the form's script and the form opens again.
    const QString stored = regenerateLayoutSection(script, LayoutWindow::Sheet, *ds);
    // The script already had a layout function, so the writer must replace it and not add a second
    // one beside it.
    EXPECT_EQ(stored.count(QStringLiteral("Public Function Sheet_Layout()")), 1);
    const RunResult second = runLayout(stored, LayoutWindow::Sheet);
    ASSERT_TRUE(ranWell(second)) << stored.toStdString();
    EXPECT_TRUE(sameLayout(Variant(ObjectPtr(ds)), Variant(ObjectPtr(second.layout))));
}

// Through a form-definition file into another database: the layout's form
// references travel as form indexes and come back as the new local ids.
TEST(LayoutRoundTripScript, FormReferencesMoveToAnotherDatabase)
{
    ASSERT_TRUE(kClassesRegistered);
    const std::shared_ptr<MDInfo> md = MDInfo::make();
    Variant sheets = newArray1(0, 1);
    for (int i = 0; i < 2; ++i) {
        const std::shared_ptr<SheetInfo> s = SheetInfo::make();
        set(s, QStringLiteral("sCaption"), Variant(QStringLiteral("Tab %1").arg(i)));
        set(s, QStringLiteral("lIDQELForms"), Variant(10 + i));
        set(s, QStringLiteral("QELFormIndex"), Variant(QStringLiteral("IDX%1").arg(i)));
        sheets.mutableArray().at(i) = Variant(ObjectPtr(s));
    }
    md->setSheets(sheets);

    const QString script = regenerateLayoutSection(QString(), LayoutWindow::MultiDoc, *md);
    // Maps a local id to its form index, 10 to IDX0 and 11 to IDX1, and gives no value for an id
    // it does not know. The return type is spelled out because the two returns differ in type.
    const QString file = exportFormReferences(script, [](int32_t id) -> std::optional<QString> {
        if (id == 10 || id == 11)
            return QStringLiteral("IDX%1").arg(id - 10);
        return std::nullopt;
    });
    EXPECT_FALSE(file.contains(QLatin1String(".IDLinkForm = 10")));
    const QString imported = importFormReferences(file, [](const QString& index) {
        return index == QLatin1String("IDX0") ? 500 : 0;   // IDX1 is missing in the other database
    });
    const RunResult r = runLayout(imported, LayoutWindow::MultiDoc);
    ASSERT_TRUE(ranWell(r));
    const auto back = std::static_pointer_cast<MDInfo>(r.layout);
    // The dynamic cast gives null when the element is absent or of another class, which the
    // assertion below catches before the sheets are read.
    const auto s0 = std::dynamic_pointer_cast<SheetInfo>(arrayObject(back->sheets(), 0));
    const auto s1 = std::dynamic_pointer_cast<SheetInfo>(arrayObject(back->sheets(), 1));
    ASSERT_TRUE(s0 && s1);
    // IDX0 was found and got the local id 500. The unknown IDX1 becomes 0, so the old id 11 cannot
    // point at some unrelated form.
    EXPECT_EQ(s0->formId(), 500);
    EXPECT_EQ(s1->formId(), 0);
    EXPECT_EQ(s1->formIndex(), QStringLiteral("IDX1"));   // still resolvable by its index later
}
