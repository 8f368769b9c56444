// The designer's document: each change checked by the definition text it
// writes and what that text reads back as, then undone to the start and
// redone to the end.
#include "client/design/designchecks.h"
#include "design_fixture.h"
#include "client/design/designdocument.h"
#include "components/report/definition_json.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qel::design;
namespace rep = qel::report;

namespace {

// Page header (0), detail (1), page footer (2), with elements to change.
rep::ReportDefinition base()
{
    rep::ReportDefinition d = blankDefinition(QStringLiteral("SDInvoice"));
    d.bands[0].elements.push_back(designtest::element(rep::ElementKind::Text, QStringLiteral("INVOICE"), 0, 0, 60, 8));
    // 10.2 lies off the whole millimetres, so the cases can tell a snapped move from an unsnapped
    // one: with 3.3 added it becomes 14 or stays 13.5.
    d.bands[1].elements.push_back(designtest::element(rep::ElementKind::Field, QStringLiteral("DocNo"), 10.2, 0, 30, 5));
    d.bands[1].elements.push_back(designtest::element(rep::ElementKind::Field, QStringLiteral("Partner.Name"), 50, 1, 40, 4));
    // A line has no text and a height of 0, so it takes part in moves and deletes as an element
    // without an area.
    d.bands[1].elements.push_back(designtest::element(rep::ElementKind::Line, QString(), 0, 5, 180, 0));
    return d;
}

// Gives a reference into the definition, so writing through it changes d. The indexes are not
// checked, and adding or erasing elements in that band can leave the reference dangling.
rep::ReportElement& el(rep::ReportDefinition& d, int band, int element)
{
    return d.bands[size_t(band)].elements[size_t(element)];
}

// One change told twice: through the document's methods, and by hand on a plain definition. The
// expected side must not call the document's editing methods, or a fault in them would show on
// both sides and pass.
struct Case {
    const char* what;
    std::function<void(DesignDocument&)> change;
    std::function<void(rep::ReportDefinition&)> expected;   // applied to base()
};

}  // namespace

// A new case needs only its two functions, because the loop at the end does the writing, reading,
// undoing and redoing for all of them. A pair such as {1, 0} is band and element, and it is valid
// for the state of the document at the time of the call.
TEST(DesignDocument, EachChangeWritesItsDefinitionAndUndoesAndRedoes)
{
    using K = rep::BandKind;
    const std::vector<Case> cases = {
        {"a band goes behind its kind's place",
         [](DesignDocument& d) { EXPECT_EQ(d.addBand(K::ReportFooter, 0, 12), 3); },
         [](rep::ReportDefinition& d) { d.bands.push_back({K::ReportFooter, 0, 12, {}}); }},
        {"a report header goes first",
         [](DesignDocument& d) { EXPECT_EQ(d.addBand(K::ReportHeader), 0); },
         [](rep::ReportDefinition& d) { d.bands.insert(d.bands.begin(), {K::ReportHeader, 0, 10, {}}); }},
        {"a band removed with its elements",
         [](DesignDocument& d) { d.removeBand(1); },
         [](rep::ReportDefinition& d) { d.bands.erase(d.bands.begin() + 1); }},
        {"a band's height lands on whole mm",
         [](DesignDocument& d) { d.setBandHeight(1, 7.4); },
         [](rep::ReportDefinition& d) { d.bands[1].height = 7; }},
        {"two groups: headers outermost first, footers innermost first",
         [](DesignDocument& d) {
             // The return value is the new group's index. A later group lies inside the earlier
             // one, so the bands become page header, header 0, header 1, detail, footer 1, footer
             // 0, page footer.
             EXPECT_EQ(d.addGroup(QStringLiteral("{Partner.Name}")), 0);
             EXPECT_EQ(d.addGroup(QStringLiteral("{ID}")), 1);
         },
         [](rep::ReportDefinition& d) {
             // The insert positions count the bands already put in before them. Headers at 1 and 2
             // push the detail band to 3, so the footers go to 4 and 5.
             d.groups = {{QStringLiteral("{Partner.Name}"), false, false, 0}, {QStringLiteral("{ID}"), false, false, 0}};
             d.bands.insert(d.bands.begin() + 1, {K::GroupHeader, 0, 8, {}});
             d.bands.insert(d.bands.begin() + 2, {K::GroupHeader, 1, 8, {}});
             d.bands.insert(d.bands.begin() + 4, {K::GroupFooter, 1, 8, {}});
             d.bands.insert(d.bands.begin() + 5, {K::GroupFooter, 0, 8, {}});
         }},
        {"the outer group removed: the inner one's bands follow its new index",
         [](DesignDocument& d) {
             d.addGroup(QStringLiteral("{Partner.Name}"));
             d.addGroup(QStringLiteral("{ID}"));
             // With group 0 gone, {ID} becomes group 0. Its header and footer must change their
             // group number from 1 to 0, or they would point past the end of the list.
             d.removeGroup(0);
         },
         [](rep::ReportDefinition& d) {
             d.groups = {{QStringLiteral("{ID}"), false, false, 0}};
             d.bands.insert(d.bands.begin() + 1, {K::GroupHeader, 0, 8, {}});
             d.bands.insert(d.bands.begin() + 3, {K::GroupFooter, 0, 8, {}});
         }},
        {"a snapped move lands on whole mm",
         [](DesignDocument& d) { d.moveElements({{1, 0}, {1, 1}}, 3.3, 0.6); },
         [](rep::ReportDefinition& d) {
             el(d, 1, 0).x = 14;   // 10.2 + 3.3 = 13.5 -> 14
             el(d, 1, 0).y = 1;
             // Each element is snapped by its own position: 50 + 3.3 = 53.3 -> 53, while the first
             // goes from 10.2 to 14. The distance between the two may therefore change by a
             // fraction.
             el(d, 1, 1).x = 53;
             el(d, 1, 1).y = 2;    // 1.6 -> 2
         }},
        {"with the snap off a move keeps its fraction",
         [](DesignDocument& d) {
             d.setSnap(false);
             d.moveElements({{1, 0}}, 3.3, 0.6);
         },
         [](rep::ReportDefinition& d) {
             // Written as a sum so that it is the same double the document computes. A literal
             // 13.5 could differ in the last bit, and definitions are compared whole.
             el(d, 1, 0).x = 10.2 + 3.3;
             el(d, 1, 0).y = 0.6;
         }},
        {"keyboard steps are not snapped and stop at the band's edge",
         [](DesignDocument& d) {
             // The last argument turns the snap off for this call alone: 50 + 0.5 stays 50.5. The
             // second call would take y from 1 to -4 and is held at 0.
             d.moveElements({{1, 1}}, 0.5, 0, false);
             d.moveElements({{1, 1}}, 0, -5, false);
         },
         [](rep::ReportDefinition& d) {
             el(d, 1, 1).x = 50.5;
             el(d, 1, 1).y = 0;
         }},
        {"two elements moved into the page footer at their places there",
         [](DesignDocument& d) {
             // Places belong to the elements by position in the list: the line goes to (0.4, 1.2)
             // and lands on (0, 1), the field goes to (10, 6.6) and lands on (10, 7). The new refs
             // come back in the same order.
             EXPECT_EQ(d.moveToBand({{1, 2}, {1, 0}}, 2, {{0.4, 1.2}, {10, 6.6}}), (ElementRefs{{2, 0}, {2, 1}}));
         },
         [](rep::ReportDefinition& d) {
             // Both are copies, made before the detail band's elements are replaced below.
             // References would point into the old contents.
             rep::ReportElement line = el(d, 1, 2);
             line.y = 1;
             rep::ReportElement field = el(d, 1, 0);
             field.x = 10;
             field.y = 7;
             d.bands[1].elements = {el(d, 1, 1)};
             d.bands[2].elements = {line, field};
         }},
        {"a snapped resize, and the snap off",
         [](DesignDocument& d) {
             // Width and height are snapped each by itself, 22.6 -> 23 and 4.2 -> 4. After
             // setSnap(false) the same numbers are kept as given.
             d.resizeElement({1, 0}, 22.6, 4.2);
             d.setSnap(false);
             d.resizeElement({1, 1}, 22.6, 4.2);
         },
         [](rep::ReportDefinition& d) {
             el(d, 1, 0).width = 23;
             el(d, 1, 0).height = 4;
             el(d, 1, 1).width = 22.6;
             el(d, 1, 1).height = 4.2;
         }},
        {"align to the first one's edges",
         [](DesignDocument& d) {
             // The first ref in the list gives the edge and stays where it is. Here {1, 1} leads
             // with its left at 50, although {1, 0} comes before it in the band.
             d.align({{1, 1}, {1, 0}}, Edge::Left);
             d.align({{1, 1}, {1, 0}}, Edge::Bottom);
         },
         [](rep::ReportDefinition& d) {
             el(d, 1, 0).x = 50;
             el(d, 1, 0).y = 0;   // its bottom on 1 + 4 = 5: 5 - 5 = 0
         }},
        {"align right and top",
         [](DesignDocument& d) {
             d.align({{1, 1}, {1, 0}}, Edge::Right);
             d.align({{1, 1}, {1, 0}}, Edge::Top);
         },
         [](rep::ReportDefinition& d) {
             el(d, 1, 0).x = 60;   // 50 + 40 - 30
             el(d, 1, 0).y = 1;
         }},
        {"same width, then same height",
         [](DesignDocument& d) {
             // The width of 40 also reaches the text in the page header, because the refs may span
             // bands. The second call leaves that text out, so it keeps its height of 8.
             d.sameSize({{1, 1}, {1, 0}, {0, 0}}, SizeKind::Width);
             d.sameSize({{1, 1}, {1, 0}}, SizeKind::Height);
         },
         [](rep::ReportDefinition& d) {
             el(d, 1, 0).width = 40;
             el(d, 0, 0).width = 40;
             el(d, 1, 0).height = 4;
         }},
        {"delete across bands, indexes named twice once",
         [](DesignDocument& d) { d.deleteElements({{1, 2}, {1, 0}, {0, 0}, {1, 0}, {7, 0}}); },
         [](rep::ReportDefinition& d) {
             // Index 2 is erased before index 0, because erasing the lower one first would shift
             // the other. {1, 0} is named twice but removed once, and {7, 0} names a band that
             // does not exist and is passed over.
             d.bands[0].elements.clear();
             d.bands[1].elements.erase(d.bands[1].elements.begin() + 2);
             d.bands[1].elements.erase(d.bands[1].elements.begin());
         }},
        {"copy and paste into another band",
         [](DesignDocument& d) {
             // The refs are given as {1, 1}, {1, 0}, yet the pasted elements stand in the order of
             // their band, with DocNo first. They keep the positions they had.
             const ElementRefs pasted = d.paste(2, d.copy({{1, 1}, {1, 0}}));
             EXPECT_EQ(pasted, (ElementRefs{{2, 0}, {2, 1}}));
         },
         [](rep::ReportDefinition& d) { d.bands[2].elements = {el(d, 1, 0), el(d, 1, 1)}; }},
        {"a paste of something else changes nothing",
         [](DesignDocument& d) { EXPECT_TRUE(d.paste(2, "not a report").empty()); },
         [](rep::ReportDefinition&) {}},
        {"a field dropped on the detail band gets its caption in the page header",
         [](DesignDocument& d) {
             // The ref returned is the field's and not the caption's: the detail band had elements
             // 0 to 2, so the new one is 3. The drop point is snapped, 70.4 -> 70 and 0.3 -> 0.
             EXPECT_EQ(d.dropField(1, QStringLiteral("Partner.GRCountry.Code"), QStringLiteral("Country"), {70.4, 0.3}),
                       (ElementRef{1, 3}));
         },
         [](rep::ReportDefinition& d) {
             rep::ReportElement f = designtest::element(rep::ElementKind::Field, QStringLiteral("Partner.GRCountry.Code"), 70, 0,
                                            DesignDocument::kFieldWidth, DesignDocument::kFieldHeight);
             d.bands[1].elements.push_back(f);
             // The caption takes the field's snapped x and the field's width, so it stands as a
             // heading over the column.
             rep::ReportElement c = designtest::element(rep::ElementKind::Text, QStringLiteral("Country"), 70, 10,
                                            DesignDocument::kFieldWidth, DesignDocument::kCaptionHeight);
             c.font.bold = true;
             d.bands[0].elements.push_back(c);
         }},
        {"a field dropped elsewhere gets no caption",
         [](DesignDocument& d) { d.dropField(2, QStringLiteral("DocDate"), QStringLiteral("Date"), {0, 0}); },
         [](rep::ReportDefinition& d) {
             d.bands[2].elements.push_back(designtest::element(rep::ElementKind::Field, QStringLiteral("DocDate"), 0, 0,
                                                   DesignDocument::kFieldWidth, DesignDocument::kFieldHeight));
         }},
        {"without a page header the drop makes one above the detail band",
         [](DesignDocument& d) {
             d.removeBand(0);
             // After the removal the detail band is band 0. The drop puts a new page header in
             // front of it, so the field that was dropped on band 0 is found in band 1.
             EXPECT_EQ(d.dropField(0, QStringLiteral("DocNo"), QStringLiteral("No."), {0, 0}), (ElementRef{1, 3}));
         },
         [](rep::ReportDefinition& d) {
             rep::ReportElement c = designtest::element(rep::ElementKind::Text, QStringLiteral("No."), 0, 0,
                                            DesignDocument::kFieldWidth, DesignDocument::kCaptionHeight);
             c.font.bold = true;
             // The new header is just as high as its caption. The old INVOICE text went with the
             // removed band and does not come back.
             d.bands[0] = {K::PageHeader, 0, DesignDocument::kCaptionHeight, {c}};
             d.bands[1].elements.push_back(designtest::element(rep::ElementKind::Field, QStringLiteral("DocNo"), 0, 0,
                                                   DesignDocument::kFieldWidth, DesignDocument::kFieldHeight));
         }},
        {"a changed element",
         [](DesignDocument& d) {
             // changeElement takes a whole element, so the case copies the present one, alters
             // three properties and hands it back. Building a new element would lose its position
             // and text.
             rep::ReportElement e = *d.element({1, 1});
             e.align = rep::Align::Right;
             e.format = QStringLiteral("#,##0.00");
             e.font.italic = true;
             d.changeElement({1, 1}, e);
         },
         [](rep::ReportDefinition& d) {
             el(d, 1, 1).align = rep::Align::Right;
             el(d, 1, 1).format = QStringLiteral("#,##0.00");
             el(d, 1, 1).font.italic = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignDocument doc(base());
        c.change(doc);
        rep::ReportDefinition expected = base();
        c.expected(expected);
        const QByteArray written = rep::writeDefinition(doc.definition());
        // Both sides are compared as text first, because a differing text shows in the failure
        // message which property is wrong.
        EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(rep::writeDefinition(expected)));
        // Reading back catches what the comparison above cannot: a property the writer leaves out
        // is missing from both texts, but it would make the definition read differ from the
        // expected one.
        EXPECT_EQ(rep::readDefinition(written), expected);
        // A case that changes nothing, such as the refused paste, must also leave the document
        // unmodified.
        EXPECT_EQ(doc.isModified(), expected != base());
        // Some cases make two or three changes, so the loops run until the stack has no more steps
        // instead of counting them. The refused paste adds no step and passes through both loops
        // untouched.
        while (doc.undoStack().canUndo())
            doc.undoStack().undo();
        EXPECT_EQ(doc.definition(), base());
        while (doc.undoStack().canRedo())
            doc.undoStack().redo();
        EXPECT_EQ(doc.definition(), expected);
    }
}

TEST(DesignDocument, KeyboardStepsOfTheSameElementsAreOneUndoStep)
{
    DesignDocument doc(base());
    // Four steps on the same element join into one undo step, 50 + 4 * 0.5 = 52. The move of
    // another element after the loop starts a second one, which gives the count of 2.
    for (int i = 0; i < 4; ++i)
        doc.moveElements({{1, 1}}, 0.5, 0, false);
    doc.moveElements({{1, 0}}, 5, 0, false);
    EXPECT_EQ(doc.undoStack().count(), 2);
    doc.undoStack().undo();
    EXPECT_DOUBLE_EQ(doc.definition().bands[1].elements[1].x, 52);
    doc.undoStack().undo();
    EXPECT_EQ(doc.definition(), base());
}

TEST(DesignDocument, BandsShowInThePrintedOrder)
{
    rep::ReportDefinition d;
    using K = rep::BandKind;
    // The bands are shuffled, and the result lists their indexes as they print: report header 6,
    // page header 8, group headers 5 and 3 with the outer first, details 1 and 7 as stored, group
    // footers 4 and 2 with the inner first, page footer 0.
    d.bands = {{K::PageFooter, 0, 1, {}}, {K::Detail, 0, 1, {}},      {K::GroupFooter, 0, 1, {}},
               {K::GroupHeader, 1, 1, {}}, {K::GroupFooter, 1, 1, {}}, {K::GroupHeader, 0, 1, {}},
               {K::ReportHeader, 0, 1, {}}, {K::Detail, 0, 2, {}},     {K::PageHeader, 0, 1, {}}};
    EXPECT_EQ(bandDisplayOrder(d), (std::vector<int>{6, 8, 5, 3, 1, 7, 4, 2, 0}));
}

TEST(DesignChecks, FormulasAreCheckedWithTheFaultsPlace)
{
    struct FormulaCase {
        const char* text;
        bool ok;
        // Positions count from 1, and 0 stands for no fault. A text that ends too early has its
        // fault one past its last character: "1 +" has 3 characters and gives 4, and the empty
        // text gives 1. In "{DocNo} & & 2" the second & is character 11.
        int position;
    };
    const FormulaCase cases[] = {
        {"\"Invoice \" & {DocNo}", true, 0},
        {"Sum({SDInvoiceRow.Amount})", true, 0},
        {"1 +", false, 4},
        {"{DocNo} & & 2", false, 11},
        {"Round(1, 2", false, 11},
        {"", false, 1},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.text);
        const FormulaCheck check = checkFormula(QString::fromUtf8(c.text));
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_EQ(check.position, c.position);
        // There is a message exactly when the check fails, so either of the two can be used to
        // tell a fault.
        EXPECT_EQ(check.message.isEmpty(), c.ok);
    }
}

TEST(DesignChecks, SaveListsEveryFormulaThatDoesNotParse)
{
    rep::ReportDefinition d = base();
    d.groups.push_back({QStringLiteral("{ID"), false, false, 0});
    d.bands[1].elements.push_back(designtest::element(rep::ElementKind::Formula, QStringLiteral("1 +"), 0, 0, 10, 5));
    // PageNumber parses, so it must be missing from the list. It still takes index 0 in the page
    // footer, which makes the faulty formula after it element 1.
    d.bands[2].elements.push_back(designtest::element(rep::ElementKind::Formula, QStringLiteral("PageNumber"), 0, 0, 10, 5));
    d.bands[2].elements.push_back(designtest::element(rep::ElementKind::Formula, QStringLiteral("Len("), 0, 0, 10, 5));
    const std::vector<FormulaProblem> problems = formulaProblems(d);
    ASSERT_EQ(problems.size(), 3u);
    // Band -1 marks the key of a group, and element is then the group's index. Group keys come
    // before the elements, which follow band by band.
    EXPECT_EQ(problems[0].band, -1);
    EXPECT_EQ(problems[0].element, 0);
    EXPECT_EQ(problems[1].band, 1);
    EXPECT_EQ(problems[1].element, 3);
    EXPECT_EQ(problems[2].band, 2);
    EXPECT_EQ(problems[2].element, 1);
    EXPECT_EQ(problems[2].formula, QStringLiteral("Len("));
    EXPECT_TRUE(formulaProblems(base()).empty());

    QString why;
    EXPECT_EQ(rep::readDefinition(storedForm(base(), &why)), base());
    rep::ReportDefinition unreadable = base();
    el(unreadable, 1, 0).text.clear();   // a field without a path does not read back
    // For a definition that would not read back the result is an empty text, with the reason in
    // why. A caller has to test for the empty text before it writes anything.
    EXPECT_TRUE(storedForm(unreadable, &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}
