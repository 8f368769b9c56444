// The text side of layout scripts: sections, lines, run code and the form
// references of form-definition files, with CR LF and LF line endings.
#include "layout_test_support.h"

using namespace layouttest;

namespace {

// LOID is the one property set here, and listSection() spells out the same 5. The two must change
// together, or the tests that compare whole sections fail.
std::shared_ptr<DSInfo> tinyLayout()
{
    const std::shared_ptr<DSInfo> ds = DSInfo::make();
    ds->setLoid(5);
    return ds;
}

// Expects text written with CR LF only, since a lone LF or CR would pass through unchanged. With
// eol "\r\n" the result equals the input. The copy is needed because replace() works in place.
QString withEol(const QString& crlfText, const QString& eol)
{
    QString t = crlfText;
    return t.replace(QLatin1String("\r\n"), eol);
}

// The list window's section of tinyLayout(), each line ended by eol.
QString listSection(const QString& eol)
{
    // Complete expected output for tinyLayout(), from the marker line through the line break after
    // End Function. The marker is the comment by which an existing section is found again.
    return withEol(QStringLiteral("'******** Browser layout ************\r\n"
                                  "\r\n"
                                  "Public Function Browser_Layout() As Boolean\r\n"
                                  "With DS\r\n"
                                  "\t.LOID = 5\r\n"
                                  "End With\r\n"
                                  "Browser_Layout = True\r\n"
                                  "End Function\r\n"),
                   eol);
}

}  // namespace

// Runs each TEST_P below once per line ending. The expected texts are built from eol(), so a break
// of the wrong kind in the output fails the comparison.
class LayoutSection : public ::testing::TestWithParam<const char*> {
protected:
    QString eol() const { return QString::fromLatin1(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(LineEndings, LayoutSection, ::testing::Values("\r\n", "\n"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // raw parameter cannot serve as one. Its first character tells the
                             // two apart: '\r' gives CRLF, '\n' gives LF.
                             return std::string(i.param[0] == '\r' ? "CRLF" : "LF");
                         });

TEST_P(LayoutSection, AppendedWhenMissingAndReplacedWhenPresent)
{
    const QString e = eol();
    const QString start = withEol(QStringLiteral("Sub Helper()\r\nEnd Sub\r\n"), e);
    // The start text already ends with a line break and the section brings one more in front of
    // it, so a blank line separates the helper from the marker.
    const QString once = regenerateLayoutSection(start, LayoutWindow::List, *tinyLayout());
    EXPECT_EQ(once, start + e + listSection(e));
    // Generating again gives the same text: the section is replaced, not added.
    EXPECT_EQ(regenerateLayoutSection(once, LayoutWindow::List, *tinyLayout()), once);

    // A changed layout replaces only its section.
    const std::shared_ptr<DSInfo> changed = tinyLayout();
    changed->setLoid(6);
    const QString again = regenerateLayoutSection(once, LayoutWindow::List, *changed);
    // The new LOID is the only difference expected. The inner withEol() changes nothing, because
    // listSection(e) already ends its lines with e.
    EXPECT_EQ(again, start + e + withEol(listSection(e), e).replace(QLatin1String(".LOID = 5"), QLatin1String(".LOID = 6")));
}

// Text after the section keeps every character and its own line: nothing
// of the following line is eaten, whatever the line endings.
TEST_P(LayoutSection, TextAfterTheSectionIsKept)
{
    const QString e = eol();
    const QString before = withEol(QStringLiteral("' form script\r\n"), e);
    const QString after = withEol(QStringLiteral("Public Function Other() As Boolean\r\nOther = True\r\nEnd Function\r\n"), e);
    const QString text = before + e + listSection(e) + after;
    // The section is not rewritten in place: the old one is cut out and the new one goes to the
    // end, after Other. The break that stood before the old marker remains, so a blank line is
    // left between the form script and Other.
    const QString out = regenerateLayoutSection(text, LayoutWindow::List, *tinyLayout());
    EXPECT_EQ(out, before + e + after + e + listSection(e));
}

TEST_P(LayoutSection, SectionWithoutEndFunctionIsReplacedToTheEnd)
{
    const QString e = eol();
    // With no End Function to stop at, everything from the marker to the end of the text belongs
    // to the old section, so .LOID = 9 must be gone. One line break is expected between x = 1 and
    // the new marker.
    const QString text = withEol(QStringLiteral("x = 1\r\n'******** Browser layout ************\r\nWith DS\r\n.LOID = 9\r\n"), e);
    EXPECT_EQ(regenerateLayoutSection(text, LayoutWindow::List, *tinyLayout()),
              withEol(QStringLiteral("x = 1"), e) + e + listSection(e));
}

TEST_P(LayoutSection, MarkerFoundInAnyCaseAndAtTheStart)
{
    const QString e = eol();
    QString lower = listSection(e);
    // Only the marker line changes, since the function name has an underscore where the marker has
    // a space. The result must carry the usual spelling again, and the new section gets its
    // leading line break even though nothing precedes it.
    lower.replace(QLatin1String("Browser layout"), QLatin1String("BROWSER LAYOUT"));
    EXPECT_EQ(regenerateLayoutSection(lower, LayoutWindow::List, *tinyLayout()), e + listSection(e));
}

TEST(LayoutSectionNames, EachWindowWritesItsOwnSection)
{
    // The property is set by name as lID but comes out in the script as .LOID, inside With MD
    // instead of With DS. The script's own Dim DS line is left alone for this window.
    const std::shared_ptr<MDInfo> md = MDInfo::make();
    set(md, QStringLiteral("lID"), Variant(7777));
    const QString multi = regenerateLayoutSection(QStringLiteral("Dim DS As Object\r\n"), LayoutWindow::MultiDoc, *md);
    EXPECT_TRUE(multi.startsWith(QLatin1String("Dim DS As Object\r\n\r\n'********* MultiDoc layout ***********\r\n")));
    EXPECT_TRUE(multi.contains(QLatin1String("Public Function MultiDoc_Layout() As Boolean\r\nWith MD\r\n\t.LOID = 7777\r\n")));
    EXPECT_TRUE(multi.endsWith(QLatin1String("MultiDoc_Layout = True\r\nEnd Function\r\n")));

    // The list and sheet windows blank their first "Dim DS As Object" (any case).
    const QString sheet = regenerateLayoutSection(QStringLiteral("dim ds as object\r\nDim DS As Object\r\n"),
                                                  LayoutWindow::Sheet, *tinyLayout());
    // "Dim DS As Object" has 16 characters and is overwritten with 16 spaces, so the text after it
    // keeps its position. The second declaration is not touched.
    EXPECT_TRUE(sheet.startsWith(QString(16, u' ') + QStringLiteral("\r\nDim DS As Object\r\n")));
    EXPECT_TRUE(sheet.contains(QLatin1String("'********* Document layout ***********")));
    EXPECT_TRUE(sheet.contains(QLatin1String("Sheet_Layout = True")));
}

TEST(LayoutLines, SplitAtEveryKindOfLineBreak)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // CR LF counts as one break, while LF followed by CR LF counts as two and yields an empty line
    // between a and b. A break at the very end closes the last line without starting another, so
    // "\n\n" gives two empty lines, not three.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n\n"), {QString(), QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text.toStdString();
    EXPECT_EQ(lineEndingOf(QStringLiteral("a\nb")), QStringLiteral("\n"));
    // Text that mixes both kinds is treated as CR LF, and so is text with no break at all, as the
    // next check shows.
    EXPECT_EQ(lineEndingOf(QStringLiteral("a\r\nb\n")), QStringLiteral("\r\n"));
    EXPECT_EQ(lineEndingOf(QStringLiteral("a")), QStringLiteral("\r\n"));
}

TEST(LayoutRun, ChoosesTheFunctionAndPreparesTheCode)
{
    const QString both = QStringLiteral(
        "Dim DS As Object\n"
        "Public Function MDI_Dsh_Layout() As Boolean\nMDI_Dsh_Layout = True\nEnd Function\n"
        "Public Function Browser_Layout() As Boolean\nBrowser_Layout = True\nEnd Function\n"
        "Public Function MDI_Lst_Layout() As Boolean\nEnd Function\n");
    // The list window finds both Browser_Layout and the old MDI_Lst_Layout here, and the new style
    // wins although the old function is left in the code.
    LayoutRun run = layoutRunCode(both, LayoutWindow::List);
    EXPECT_EQ(run.style, LayoutRun::NewStyle);
    EXPECT_EQ(run.function, QStringLiteral("Browser_Layout"));
    // The blanked Dim line keeps its own line break, MDI_Dsh_Layout is removed together with its
    // break, and a Sub Main calling the chosen function is added. The added lines end with LF
    // because the source does.
    EXPECT_EQ(run.code, QString(16, u' ') +
                            QStringLiteral("\nPublic Function Browser_Layout() As Boolean\nBrowser_Layout = True\nEnd Function\n"
                                           "Public Function MDI_Lst_Layout() As Boolean\nEnd Function\n"
                                           "\nSub Main\nBrowser_Layout\nEnd Sub\n"));

    // Old style: the other kind's new function is cut out and DS declared.
    const QString old = QStringLiteral("Public Function Sheet_Layout() As Boolean\r\nEnd Function\r\n"
                                       "Public Function MDI_Lst_Layout() As Boolean\r\nEnd Function\r\n");
    run = layoutRunCode(old, LayoutWindow::List);
    EXPECT_EQ(run.style, LayoutRun::OldStyle);
    EXPECT_EQ(run.function, QStringLiteral("MDI_Lst_Layout"));
    // Only the old style gets a Dim DS line of its own, placed ahead of Sub Main. The added lines
    // use CR LF here, following the source.
    EXPECT_EQ(run.code, QStringLiteral("Public Function MDI_Lst_Layout() As Boolean\r\nEnd Function\r\n"
                                       "\r\nDim DS As Object\r\nSub Main\r\nMDI_Lst_Layout\r\nEnd Sub\r\n"));

    EXPECT_EQ(layoutRunCode(QStringLiteral("Sub X\r\nEnd Sub\r\n"), LayoutWindow::Sheet).style, LayoutRun::None);
    // The multi-sheet window knows no old style.
    EXPECT_EQ(layoutRunCode(QStringLiteral("Public Function MDI_Dsh_Layout() As Boolean\r\nEnd Function"),
                            LayoutWindow::MultiDoc).style,
              LayoutRun::None);
    // The search ignores case, but the name returned has the fixed spelling, whatever the script
    // wrote. A missing break after the last line does not matter.
    EXPECT_EQ(layoutRunCode(QStringLiteral("public function multidoc_layout() as boolean\r\nend function"),
                            LayoutWindow::MultiDoc).function,
              QStringLiteral("MultiDoc_Layout"));
}

TEST(LayoutRun, FunctionWithoutEndStays)
{
    const QString text = QStringLiteral("x\nPublic Function MDI_Dsh_Layout() As Boolean\ny\n");
    // Without End Function the extent of the function is unknown, so nothing is cut; otherwise the
    // line y would be lost too.
    EXPECT_EQ(removeFunction(text, QStringLiteral("Public Function MDI_Dsh_Layout()")), text);
    // A lone CR also ends a line. The cut takes the function with one of the breaks around it, so
    // x and z stay on separate lines with no empty line between them.
    EXPECT_EQ(removeFunction(QStringLiteral("x\rPublic Function F()\rEnd Function\rz"), QStringLiteral("Public Function F()")),
              QStringLiteral("x\rz"));
}

// Form references: ids become form indexes on export and local ids again on
// import; an id or index the other side does not know gives "Unknown form", 0.
TEST(LayoutFormReferences, ExportAndImport)
{
    // Line endings are mixed on purpose, and each line must keep its own. The last line holds the
    // member name inside a string with no dot directly before it, so it is no reference and passes
    // through both ways.
    const QString text = QStringLiteral("\t\tWith .LinkInfo\r\n"
                                        "\t\t\t.IDLinkForm = 17\r\n"
                                        "\t\tEnd With\n"
                                        "\t.lIDQELForms = 3\n"
                                        "\t.idlinkform = 99\r\n"
                                        "\t.Valid = \"x.\" & \"IDLinkForm = 1\"\r\n");
    // Id 99 is left out so that the lookup below returns nullopt for it, which export writes as
    // "Unknown form". The second index contains quotes, which have to be doubled inside the
    // script's string literal.
    const QHash<int32_t, QString> indexes{{17, QStringLiteral("QELArticles")}, {3, QStringLiteral("O'Brien \"X\"")}};
    const QString exported = exportFormReferences(text, [&](int32_t id) -> std::optional<QString> {
        if (indexes.contains(id))
            return indexes.value(id);
        return std::nullopt;
    });
    EXPECT_EQ(exported, QStringLiteral("\t\tWith .LinkInfo\r\n"
                                       "\t\t\t.IDLinkForm = \"QELArticles\"\r\n"
                                       "\t\tEnd With\n"
                                       "\t.lIDQELForms = \"O'Brien \"\"X\"\"\"\n"
                                       "\t.IDLinkForm = \"Unknown form\"\r\n"
                                       "\t.Valid = \"x.\" & \"IDLinkForm = 1\"\r\n"));

    // The ids differ from those exported, as on another installation: 17 becomes QELArticles and
    // then 501. The keys hold single quotes, so import must undo the doubling before it looks an
    // index up.
    const QHash<QString, int32_t> ids{{QStringLiteral("QELArticles"), 501}, {QStringLiteral("O'Brien \"X\""), 7}};
    const QString imported = importFormReferences(exported, [&](const QString& index) { return ids.value(index, 0); });
    EXPECT_EQ(imported, QStringLiteral("\t\tWith .LinkInfo\r\n"
                                       "\t\t\t.IDLinkForm = 501\r\n"
                                       "\t\tEnd With\n"
                                       "\t.lIDQELForms = 7\n"
                                       "\t.IDLinkForm = 0\r\n"
                                       "\t.Valid = \"x.\" & \"IDLinkForm = 1\"\r\n"));
    // A line already holding a number is left as it is.
    EXPECT_EQ(importFormReferences(QStringLiteral(".IDLinkForm = 4"), [](const QString&) { return 1; }),
              QStringLiteral(".IDLinkForm = 4"));
    // Export needs a number after the equals sign. Anything else, such as x, raises a type
    // mismatch and is not passed through.
    EXPECT_EQ(errorOf([] { exportFormReferences(QStringLiteral(".IDLinkForm = x"), [](int32_t) { return std::nullopt; }); }),
              qel::err::TypeMismatch);
}

// Export and import find a reference by one pattern: any case, any spacing
// around "=", and both write the member's own spelling.
TEST(LayoutFormReferences, AnySpellingOneOutput)
{
    const auto index = [](int32_t id) -> std::optional<QString> {
        if (id == 5)
            return QStringLiteral("IDX05");
        return std::nullopt;
    };
    // What stands before the dot is kept, while spaces around the equals sign and at the end of
    // the line are normalised away. The last two cases do not match: one name goes on after
    // IDLinkForm, the other has no dot in front.
    const struct {
        const char* line;
        const char* exported;
    } cases[] = {
        {"\t.IDLinkForm = 5", "\t.IDLinkForm = \"IDX05\""},
        {"\t.idlinkform=5", "\t.IDLinkForm = \"IDX05\""},
        {"  .LIDQELFORMS \t=  5  ", "  .lIDQELForms = \"IDX05\""},
        {"aCells(2).IdLinkForm =5", "aCells(2).IDLinkForm = \"IDX05\""},
        {".IDLinkForm = 6", ".IDLinkForm = \"Unknown form\""},
        {".IDLinkFormX = 5", ".IDLinkFormX = 5"},
        {"IDLinkForm = 5", "IDLinkForm = 5"},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(exportFormReference(line, index), QString::fromUtf8(c.exported)) << c.line;
    }
    // Returns 0 for an index it does not know, which is the value import then writes for "nope".
    const auto id = [](const QString& i) { return i == QLatin1String("IDX05") ? 12 : 0; };
    EXPECT_EQ(importFormReferences(QStringLiteral(" .idlinkform=\"IDX05\""), id), QStringLiteral(" .IDLinkForm = 12"));
    EXPECT_EQ(importFormReferences(QStringLiteral(".lIDQELForms = \"nope\""), id), QStringLiteral(".lIDQELForms = 0"));
}
