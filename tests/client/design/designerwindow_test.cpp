// The designer's window driven as a user drives it: entries of the field
// tree dropped on the canvas, elements moved with the mouse and the keys,
// formulas typed into the properties panel, Save and Close; what it shows
// and the working file it writes are checked. And its look in every
// language.
#include "../output/output_fixture.h"
#include "client/design/designchecks.h"
#include "client/design/designerinstall.h"
#include "design_fixture.h"
#include "client/design/designtexts.h"
#include "client/design/fieldcaptions.h"
#include "client/design/propertiespanel.h"
#include "client/design/reportdesignerwindow.h"
#include "components/report/definition_json.h"
#include "shared/namecaptions.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "components/report/report_viewer.h"
#include "support/qstring_print.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::design;
namespace rep = qel::report;

namespace {

// A plain column has just its name; what is not set here keeps the default of FieldDef.
ds::FieldDef column(const char* name)
{
    ds::FieldDef f;
    f.name = QLatin1String(name);
    return f;
}

// The kind of link is told in two places, in link and in the attributes. They are set together so
// that code reading either one gets the same answer.
ds::FieldDef link(const char* name, const char* type, ds::LinkKind kind)
{
    ds::FieldDef f;
    f.name = QLatin1String(name);
    f.kind = ds::FieldKind::Link;
    f.link = kind;
    f.linkedType = QLatin1String(type);
    f.attributes = kind == ds::LinkKind::Reference ? ds::fieldattr::Reference : ds::fieldattr::RowsLink;
    return f;
}

// An invoice type with a partner reference and rows.
std::vector<ds::FieldDef> fieldsOf(const QString& type)
{
    // The tree calls this with a type's name for each level it reads. The Partner link leads to
    // GRPartner and the rows link to SDInvoiceRow.
    if (type == QLatin1String("SDInvoice"))
        return {column("ID"), column("DocNo"), column("DocDate"), link("Partner", "GRPartner", ds::LinkKind::Reference),
                link("SDInvoiceRow", "SDInvoiceRow", ds::LinkKind::Rows)};
    if (type == QLatin1String("GRPartner"))
        return {column("ID"), column("Name"), column("Code")};
    if (type == QLatin1String("SDInvoiceRow"))
        return {column("ID"), column("Amount")};
    // An unknown type has no fields, so its level is empty and the tree ends there.
    return {};
}

// A name handed back unchanged counts as one without a translation. DocDate is such a name here,
// and the tree shows it as "Date" from the names every database starts with.
QString captionOf(const QString& name)
{
    if (name == QLatin1String("Partner"))
        return QStringLiteral("Customer");
    if (name == QLatin1String("DocNo"))
        return QStringLiteral("Invoice No.");
    return name;
}

// Page header (0), detail (1) with a field and a formula, page footer (2).
rep::ReportDefinition invoice()
{
    rep::ReportDefinition d = blankDefinition(QStringLiteral("SDInvoice"));
    d.title = QStringLiteral("Invoice");
    // Gives the tree's parameter branch its one entry; dropped on a band, it becomes the formula
    // {?From}.
    d.parameters.push_back({QStringLiteral("From"), QStringLiteral("Date from"), rep::ParameterType::Date, {}, {}});
    d.bands[0].elements.push_back(designtest::element(rep::ElementKind::Text, QStringLiteral("INVOICE"), 0, 0, 60, 8));
    d.bands[1].elements.push_back(designtest::element(rep::ElementKind::Field, QStringLiteral("DocNo"), 10, 0, 30, 5));
    d.bands[1].elements.push_back(designtest::element(rep::ElementKind::Formula, QStringLiteral("\"No. \" & {DocNo}"), 50, 0, 40, 5));
    return d;
}

}  // namespace

// Each test gets a working file with invoice() in a directory of its own, and an answerer that
// records the messages. open() hands invoice() to the window directly and does not read the file,
// so a test that changes one of them has to keep the other in mind.
class DesignerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        ASSERT_TRUE(m_dir.isValid());
        // The name holds a blank and quotes, so saving is tried on such a path too.
        m_file = m_dir.filePath(QStringLiteral("Invoice 'edit'.qelreport"));
        writeFile(rep::writeDefinition(invoice()));
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            m_prompts << prompt;
            return m_answer;
        });
    }
    void TearDown() override
    {
        // The answerer, the clipboard and the language belong to the whole process. Left as they
        // are, they would reach into the next test, and the answerer would point to a destroyed
        // fixture.
        setMsgBoxAnswerer(nullptr);
        QApplication::clipboard()->clear();
        UIStrings::setUILanguage(m_language);
    }

    void writeFile(const QByteArray& bytes)
    {
        // WriteOnly empties the file first, so the bytes replace the old content. They are flushed
        // when f goes out of scope, and a read after this call sees them.
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray fileBytes() const
    {
        QFile f(m_file);
        // A file that cannot be opened gives an empty array, which a comparison with the expected
        // bytes then shows.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<ReportDesignerWindow> open()
    {
        auto w = std::make_unique<ReportDesignerWindow>(invoice(), m_file, QStringLiteral("Invoice"), fieldsOf,
                                                        captionOf);
        w->show();
        // Points on the canvas are worked out from its laid out size, so the window must be on
        // screen before a test asks for one. EXPECT is used because ASSERT cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // The widget point of a point in a band (mm from its top left).
    static QPoint inBand(ReportDesignerWindow& w, int band, QPointF mm)
    {
        // The canvas counts in millimetres and the mouse in widget points, and viewPoint() turns
        // one into the other. A negative y reaches the band's caption bar, which lies above its
        // area.
        return w.canvas()->viewPoint(w.canvas()->bandArea(band).topLeft() + mm);
    }
    static QPoint centreOf(ReportDesignerWindow& w, ElementRef ref)
    {
        // Holds only for the present layout; after a move or a resize the point has to be asked
        // for again.
        return w.canvas()->viewPoint(w.canvas()->elementRect(ref).center());
    }
    // Drags the tree's entry onto the canvas at a widget point, as a drop arrives.
    static void dropEntry(ReportDesignerWindow& w, QTreeWidgetItem* item, QPoint at)
    {
        ReportFieldTree* tree = w.fieldTree();
        // visualItemRect() is of use for a click only if the entry lies inside the viewport, so it
        // is scrolled there first.
        tree->scrollToItem(item);
        // The drag data is made from the selected entries, so the click has to select the right
        // one. The check after it stops the drop if another entry was hit.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        ASSERT_EQ(tree->currentItem(), item);
        std::unique_ptr<QMimeData> data(tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
        ASSERT_TRUE(data);
        QWidget* target = w.canvas()->viewport();
        // The events hold a plain pointer to the data. The unique_ptr above keeps it alive until
        // the drop has been handled.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        // Qt sends a drop only where the move before it was accepted. Events sent by hand would
        // skip that rule, so it is checked here.
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
    }

    // Read when the fixture is made, before a test can change the language, and put back in
    // TearDown.
    int m_language = UIStrings::UILanguage();
    QTemporaryDir m_dir;
    QString m_file;
    QStringList m_prompts;
    // With Cancel as the default, a question about closing that a test did not foresee leaves the
    // window open, where the test can notice it.
    int32_t m_answer = answer::Cancel;
};

TEST_F(DesignerWindowTest, TheTreeOffersFieldsLinksLevelByLevelParametersAndPageNumbers)
{
    UIStrings::setUILanguage(lang::English);   // the language of the fixture's translations of names
    auto w = open();
    ReportFieldTree* tree = w->fieldTree();
    EXPECT_EQ(w->windowTitle(), UIStrings::GetUIString(text::Title).arg(QStringLiteral("Invoice")) + QString());
    // The three branches are the fields, the parameters and the special fields, and the tests
    // reach them by these indexes, 0 to 2.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* fields = tree->topLevelItem(0);
    QStringList shown;
    for (int i = 0; i < fields->childCount(); ++i)
        shown << fields->child(i)->text(0);
    // Plain fields by caption, then the links; no "ID"; a name the
    // session's translations lack by the names every database starts with,
    // a link to rows by its table's caption.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Date"), QStringLiteral("Invoice No."), QStringLiteral("Customer"),
                                  QStringLiteral("Sales invoice rows")}));
    // Index 2 because the two plain fields come first and the links after them.
    QTreeWidgetItem* customer = fields->child(2);
    EXPECT_EQ(customer->childCount(), 0);   // read when opened
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(customer).center());
    // Opening the entry reads the fields of GRPartner. It has three, but ID is left out, and Code
    // comes before Name by caption.
    ASSERT_EQ(customer->childCount(), 2);
    EXPECT_EQ(customer->child(0)->text(0), QStringLiteral("Code"));
    // The path joins the names, Partner.Name, while the caption joins what the user sees,
    // "Customer" and "Name".
    EXPECT_EQ(ReportFieldTree::dropOf(customer->child(1)),
              (FieldDrop{FieldDrop::Kind::Field, QStringLiteral("Partner.Name"), QStringLiteral("Customer Name")}));
    EXPECT_EQ(ReportFieldTree::dropOf(tree->topLevelItem(1)->child(0)),
              (FieldDrop{FieldDrop::Kind::Parameter, QStringLiteral("From"), QStringLiteral("Date from")}));
    // The special fields in the user's language, each the element it makes.
    QTreeWidgetItem* special = tree->topLevelItem(2);
    // The order counts as well as the kinds: the test of the print date and the user picks its
    // entries by index from this list.
    const std::pair<int, FieldDrop::Kind> specials[] = {{text::PageNofM, FieldDrop::Kind::PageNofM},
                                                        {text::PageNumber, FieldDrop::Kind::PageNumber},
                                                        {text::PrintDate, FieldDrop::Kind::PrintDate},
                                                        {text::UserName, FieldDrop::Kind::UserName}};
    ASSERT_EQ(special->childCount(), int(std::size(specials)));
    for (int i = 0; i < special->childCount(); ++i) {
        EXPECT_EQ(special->child(i)->text(0), UIStrings::GetUIString(specials[i].first));
        const std::optional<FieldDrop> drop = ReportFieldTree::dropOf(special->child(i));
        ASSERT_TRUE(drop);
        EXPECT_EQ(drop->kind, specials[i].second);
    }
    // A link's folder gives no drop; only the fields below it can be dragged onto a band.
    EXPECT_FALSE(ReportFieldTree::dropOf(customer));
}

TEST_F(DesignerWindowTest, PrintDateAndUserDroppedOnTheFooterBecomeTheirFormulas)
{
    auto w = open();
    QTreeWidgetItem* special = w->fieldTree()->topLevelItem(2);
    // Entries 2 and 3 are the print date and the user name. They are dropped at x = 5 and x = 80,
    // well apart, so each makes an element of its own.
    dropEntry(*w, special->child(2), inBand(*w, 2, {5, 1}));
    dropEntry(*w, special->child(3), inBand(*w, 2, {80, 1}));
    const std::vector<rep::ReportElement>& made = w->document().definition().bands[2].elements;
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].kind, rep::ElementKind::Formula);
    EXPECT_EQ(made[0].text, QStringLiteral("PrintDate"));
    EXPECT_EQ(made[1].kind, rep::ElementKind::Formula);
    EXPECT_EQ(made[1].text, QStringLiteral("UserName"));
    // The drops make formulas without braces, so they must be words the parser knows. A word it
    // did not know would stop the next Save.
    EXPECT_TRUE(formulaProblems(w->document().definition()).empty());
}

TEST_F(DesignerWindowTest, GrowSuppressBorderAndColourAreEditedInThePanelAndUndone)
{
    auto w = open();
    // The panel shows the properties of the selected element, so the field is clicked before its
    // boxes are used.
    QTest::mouseClick(w->canvas()->viewport(), Qt::LeftButton, {}, centreOf(*w, {1, 0}));
    PropertiesPanel* panel = w->properties();
    ASSERT_TRUE(panel->canGrowBox()->isVisible());
    ASSERT_TRUE(panel->suppressIfEmptyBox()->isVisible());
    const QByteArray before = rep::writeDefinition(w->document().definition());
    // Reads the element anew at each call and returns a copy, so a change to the document between
    // two calls cannot leave an old reference behind.
    auto field = [&w]() { return w->document().definition().bands[1].elements[0]; };

    QTest::mouseClick(panel->canGrowBox(), Qt::LeftButton);
    QTest::mouseClick(panel->suppressIfEmptyBox(), Qt::LeftButton);
    QTest::mouseClick(panel->suppressIfZeroBox(), Qt::LeftButton);
    // Each Up adds 0.1 mm to a border that starts at 0, so three give the 0.3 checked below.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(panel->borderBox(), Qt::Key_Up);
    // A colour by #rrggbb or by name is stored as #rrggbb; one not known is told and changes nothing.
    struct Case {
        const char* typed;
        const char* stored;
        bool refused;
    };
    // The order matters, since each case starts from the colour the one before left. "reddish" is
    // refused and keeps the #ff0000 of "red", the empty text takes the colour away, and the short
    // #00f is stored in full as #0000ff.
    const Case cases[] = {{"#1A2B3C", "#1a2b3c", false}, {"red", "#ff0000", false}, {"reddish", "#ff0000", true},
                          {"", "", false}, {"#00f", "#0000ff", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->colourBox()->selectAll();
        // Clears the box even when nothing is typed afterwards. Without it the case with the empty
        // text would confirm the old colour again.
        QTest::keyClick(panel->colourBox(), Qt::Key_Backspace);
        QTest::keyClicks(panel->colourBox(), QString::fromUtf8(c.typed));
        QTest::keyClick(panel->colourBox(), Qt::Key_Enter);
        EXPECT_EQ(field().color, QString::fromUtf8(c.stored));
        EXPECT_EQ(panel->colourError()->isVisible(), c.refused);
        if (c.refused) {
            EXPECT_EQ(panel->colourError()->text(), UIStrings::GetUIString(text::NoColour).arg(QString::fromUtf8(c.typed)));
        }
    }
    const rep::ReportElement changed = field();
    EXPECT_TRUE(changed.canGrow);
    EXPECT_TRUE(changed.suppressIfEmpty);
    EXPECT_TRUE(changed.suppressIfZero);
    EXPECT_DOUBLE_EQ(changed.border, 0.3);
    // What the panel set is what the file gets, and it reads back.
    const QByteArray written = rep::writeDefinition(w->document().definition());
    EXPECT_TRUE(rep::readDefinition(written) == w->document().definition());
    // Each confirmed value was one step: undoing them all gives the definition as it was.
    while (w->document().undoStack().canUndo())
        w->document().undoStack().undo();
    // Comparing the written text covers the whole definition, so a property the undo did not
    // restore would show here too.
    EXPECT_EQ(rep::writeDefinition(w->document().definition()), before);
    // The panel shows the element as it now is.
    EXPECT_FALSE(panel->canGrowBox()->isChecked());
    // The undo came from the document and not from the panel, so the empty box proves that the
    // panel follows the document's changes.
    EXPECT_EQ(panel->colourBox()->text(), QString());
}

// An account type with two reference columns: one whose link has a caption
// of its own, one whose link is known only by its linked type's caption; and
// a column the translations do not know.
std::vector<ds::FieldDef> accountFields(const QString& type)
{
    if (type != QLatin1String("GRAccount"))
        return {};
    ds::FieldDef kind = column("IDBRAccountType");
    ds::FieldDef term = column("IDTermPayment");
    ds::FieldDef kindLink = link("BRAccountType", "BRAccountType", ds::LinkKind::Reference);
    // linkColumn ties the link to the column that holds its key. Through it the tree can show the
    // column IDBRAccountType under the caption of the link BRAccountType.
    kindLink.linkColumn = kind.name;
    // The link is named TermPayment, which accountCaption() does not know, but its type
    // GRTermPayment has a caption. This makes the tree fall back from the link's name to the
    // linked type.
    ds::FieldDef termLink = link("TermPayment", "GRTermPayment", ds::LinkKind::Reference);
    termLink.linkColumn = term.name;
    return {column("ID"), column("Name"), kind, term, column("Remark2"), kindLink, termLink};
}

// The identifier translations in the user's language.
QString accountCaption(const QString& name)
{
    // The language is asked for at each call, so the same function serves both rounds of the
    // caption test.
    const bool estonian = UIStrings::UILanguage() == lang::Estonian;
    if (name == QLatin1String("Name"))
        return estonian ? QStringLiteral("Nimetus") : QStringLiteral("Name");
    if (name == QLatin1String("BRAccountType"))
        return estonian ? QStringLiteral("Konto liik") : QStringLiteral("Account type");
    if (name == QLatin1String("GRTermPayment"))
        return estonian ? QStringLiteral("Maksetingimus") : QStringLiteral("Payment term");
    return name;
}

TEST(ReportFieldTreeCaptions, NamesWithoutATranslationShowAsWords)
{
    // A word starts at a capital that follows a small letter or a digit. In a run of capitals the
    // last one belongs to the next word if a small letter follows: QELUser gives QEL and user.
    // Digits stay with the word before them, an underscore becomes a blank, and the first letter
    // is made a capital.
    const std::pair<const char*, const char*> cases[] = {
        {"ApproxDifference", "Approx difference"}, {"DocDate", "Doc date"},   {"QELUser", "QEL user"},
        {"record_state", "Record state"},          {"IsCertified", "Is certified"}, {"Remark2", "Remark2"},
        {"VAT", "VAT"},                            {"TotalAmountRef", "Total amount ref"},
        {"IDBRAccountType", "IDBR account type"},  {"Price2Eur", "Price2 eur"},  {"x", "X"}, {"", ""},
    };
    for (const auto& [name, words] : cases)
        EXPECT_EQ(captions::readableName(QString::fromUtf8(name)), QString::fromUtf8(words)) << name;
}

TEST(ReportFieldTreeCaptions, AReferenceColumnShowsItsLinksCaptionInTheUsersLanguage)
{
    UIStrings::InitUIStrings();
    struct Case {
        int language;
        QStringList shown;   // plain fields by caption, then the link folders
    };
    // The plain fields are sorted by the caption shown, so the order changes with the language:
    // Name stands second in English, but Nimetus comes third in Estonian. Remark2 has no
    // translation and looks the same in both.
    const Case cases[] = {
        {lang::English,
         {QStringLiteral("Account type"), QStringLiteral("Name"), QStringLiteral("Payment term"), QStringLiteral("Remark2"),
          QStringLiteral("Account type"), QStringLiteral("Payment term")}},
        {lang::Estonian,
         {QStringLiteral("Konto liik"), QStringLiteral("Maksetingimus"), QStringLiteral("Nimetus"), QStringLiteral("Remark2"),
          QStringLiteral("Konto liik"), QStringLiteral("Maksetingimus")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        UIStrings::setUILanguage(c.language);
        // A new tree for each language, since the captions are read when the tree is built. Both
        // sources are set before build(), which already needs them for the first level.
        ReportFieldTree tree;
        tree.setLevelSource(accountFields);
        tree.setTranslate(accountCaption);
        tree.build(blankDefinition(QStringLiteral("GRAccount")));
        QTreeWidgetItem* fields = tree.topLevelItem(0);
        QStringList shown;
        for (int i = 0; i < fields->childCount(); ++i)
            shown << fields->child(i)->text(0);
        EXPECT_EQ(shown, c.shown);
        // The column's drop carries its own path under the link's caption.
        QTreeWidgetItem* kind = tree.findPath(QStringLiteral("IDBRAccountType"));
        ASSERT_TRUE(kind);
        EXPECT_EQ(ReportFieldTree::dropOf(kind),
                  (FieldDrop{FieldDrop::Kind::Field, QStringLiteral("IDBRAccountType"), c.shown[0]}));
    }
    // This test has no fixture to put the language back, so it leaves English for the tests that
    // follow.
    UIStrings::setUILanguage(lang::English);
}

TEST_F(DesignerWindowTest, AFieldDroppedOnTheDetailBandMakesTheFieldAndItsCaption)
{
    UIStrings::setUILanguage(lang::English);   // the language of the fixture's translations of names
    auto w = open();
    // The partner's level has not been opened yet. findPath() reads the levels on the way, so it
    // finds the entry all the same.
    QTreeWidgetItem* name = w->fieldTree()->findPath(QStringLiteral("Partner.Name"));
    ASSERT_TRUE(name);
    // An entry inside a closed folder has no rectangle to click, so its parent is opened first.
    w->fieldTree()->expandItem(name->parent());
    dropEntry(*w, name, inBand(*w, 1, {100.3, 0.8}));
    const rep::ReportDefinition& d = w->document().definition();
    ASSERT_EQ(d.bands[1].elements.size(), 3u);
    EXPECT_EQ(d.bands[1].elements[2].kind, rep::ElementKind::Field);
    EXPECT_EQ(d.bands[1].elements[2].text, QStringLiteral("Partner.Name"));
    // Dropped at (100.3, 0.8) and snapped to (100, 1). The caption in the page header takes the
    // same x.
    EXPECT_DOUBLE_EQ(d.bands[1].elements[2].x, 100);
    EXPECT_DOUBLE_EQ(d.bands[1].elements[2].y, 1);
    ASSERT_EQ(d.bands[0].elements.size(), 2u);
    EXPECT_EQ(d.bands[0].elements[1].kind, rep::ElementKind::Text);
    EXPECT_EQ(d.bands[0].elements[1].text, QStringLiteral("Customer Name"));
    EXPECT_DOUBLE_EQ(d.bands[0].elements[1].x, 100);
    // The new field is selected and shown in the panel.
    EXPECT_EQ(w->canvas()->selection(), (ElementRefs{{1, 2}}));
    EXPECT_EQ(w->properties()->contentBox()->text(), QStringLiteral("Partner.Name"));
    // A parameter dropped on the page footer is a formula of it; one undo takes it back.
    dropEntry(*w, w->fieldTree()->topLevelItem(1)->child(0), inBand(*w, 2, {0, 0}));
    ASSERT_EQ(d.bands[2].elements.size(), 1u);
    EXPECT_EQ(d.bands[2].elements[0].text, QStringLiteral("{?From}"));
    QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->document().definition().bands[2].elements.empty());
    // Saved, the working file holds the field and its caption.
    w->action(ReportDesignerWindow::Command::Save)->trigger();
    const rep::ReportDefinition saved = rep::readDefinition(fileBytes());
    // The file was read back, so this compares what was really written with what the window shows.
    EXPECT_EQ(saved, w->document().definition());
    EXPECT_EQ(saved.bands[0].elements[1].text, QStringLiteral("Customer Name"));
    EXPECT_TRUE(m_prompts.isEmpty());
}

TEST_F(DesignerWindowTest, ElementsMoveAndResizeByMouseAndKeys)
{
    auto w = open();
    DesignCanvas* canvas = w->canvas();
    QWidget* view = canvas->viewport();
    // A drag of the field by about 20.3 mm right and 1.2 mm down lands on whole mm.
    const QPoint from = centreOf(*w, {1, 0});
    // The drag starts at the element's centre and ends 20.3 and 1.2 mm from it, so the element
    // shifts by the same amount: x = 10 + 20.3 = 30.3 -> 30 and y = 0 + 1.2 -> 1.
    const QPoint to = canvas->viewPoint(canvas->elementRect({1, 0}).center() + QPointF(20.3, 1.2));
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    // Asks the document for its elements at each use, because edits and undos may replace the list
    // a kept reference points into.
    const auto& els = [&]() -> const std::vector<rep::ReportElement>& {
        return w->document().definition().bands[1].elements;
    };
    EXPECT_DOUBLE_EQ(els()[0].x, 30);
    EXPECT_DOUBLE_EQ(els()[0].y, 1);
    // Shift+click adds the formula; arrow keys move both by 0.5 mm, Shift by 5 mm, unsnapped.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, centreOf(*w, {1, 1}));
    EXPECT_EQ(canvas->selection(), (ElementRefs{{1, 0}, {1, 1}}));
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    // From (30, 1) and (50, 0), Right adds 0.5 to both x values and Shift+Down adds 5 to both y
    // values. Snapped, 30.5 could not come out.
    EXPECT_DOUBLE_EQ(els()[0].x, 30.5);
    EXPECT_DOUBLE_EQ(els()[1].x, 50.5);
    EXPECT_DOUBLE_EQ(els()[0].y, 6);
    EXPECT_DOUBLE_EQ(els()[1].y, 5);
    // The resize handle at the formula's bottom right.
    const QRectF r = canvas->elementRect({1, 1});
    const QPoint handle = canvas->viewPoint(r.bottomRight());
    const QPoint wider = canvas->viewPoint(r.bottomRight() + QPointF(9.8, 0));
    QTest::mousePress(view, Qt::LeftButton, {}, handle);
    QTest::mouseMove(view, wider);
    QTest::mouseRelease(view, Qt::LeftButton, {}, wider);
    // The width was 40 and the handle was pulled by 9.8 mm, so 49.8 is snapped to 50.
    EXPECT_DOUBLE_EQ(els()[1].width, 50);
    // Snap off: a drag keeps its fraction.
    w->action(ReportDesignerWindow::Command::Snap)->trigger();
    const QPoint a = centreOf(*w, {1, 1});
    const QPoint b = canvas->viewPoint(canvas->elementRect({1, 1}).center() + QPointF(0, 0));
    // A plain click on one of two selected elements leaves just that one selected, so the drag
    // after it moves the formula alone.
    QTest::mouseClick(view, Qt::LeftButton, {}, a);
    EXPECT_EQ(canvas->selection(), (ElementRefs{{1, 1}}));
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    QTest::mouseMove(view, b + QPoint(7, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, b + QPoint(7, 0));
    // x was 50.5 before the drag, so this is the shift alone. How many millimetres 7 widget points
    // make depends on the scale, so the test asks only for a noticeable shift that is not a whole
    // number.
    const double moved = els()[1].x - 50.5;
    EXPECT_GT(moved, 0.5);
    EXPECT_NE(moved, std::round(moved));
    // Snap on again: dragged over the page footer's area, the formula goes into that band on whole mm.
    w->action(ReportDesignerWindow::Command::Snap)->trigger();
    const QRectF footer = canvas->bandArea(2);
    const QRectF formula = canvas->elementRect({1, 1});
    // The formula is gripped 2 mm inside its top left corner and let go 2 mm from the wanted
    // corner. The two offsets cancel out, and the corner lands 3 mm below the footer's top, which
    // is the y expected below.
    const QPoint grip = canvas->viewPoint(formula.topLeft() + QPointF(2, 2));
    const QPoint down = canvas->viewPoint(QPointF(formula.left(), footer.top() + 3) + QPointF(2, 2));
    QTest::mousePress(view, Qt::LeftButton, {}, grip);
    QTest::mouseMove(view, down);
    QTest::mouseRelease(view, Qt::LeftButton, {}, down);
    const rep::ReportDefinition& after = w->document().definition();
    ASSERT_EQ(after.bands[1].elements.size(), 1u);
    ASSERT_EQ(after.bands[2].elements.size(), 1u);
    EXPECT_EQ(after.bands[2].elements[0].kind, rep::ElementKind::Formula);
    EXPECT_DOUBLE_EQ(after.bands[2].elements[0].y, 3);
    // The element has a new ref in its new band, and the selection has to follow it there. The old
    // {1, 1} no longer names anything.
    EXPECT_EQ(canvas->selection(), (ElementRefs{{2, 0}}));
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    // Moving into another band is one step: a single Ctrl+Z takes the formula out of the footer
    // and puts it back into the detail band.
    ASSERT_EQ(els().size(), 2u);
    canvas->setSelection({});
    // A rubber band over empty space selects what it touches; Delete removes it, Ctrl+Z brings it back.
    const QRectF area = canvas->bandArea(1);
    // The press must hit no element, or it would start a drag instead of a rubber band. The band's
    // top right corner is empty here.
    const QPoint start = canvas->viewPoint(QPointF(area.right() - 1, area.top() + 0.5));
    const QPoint end = canvas->viewPoint(canvas->elementRect({1, 0}).center());
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, end);
    QTest::mouseRelease(view, Qt::LeftButton, {}, end);
    // The rubber band ends in the middle of the field and so covers only part of it; touching an
    // element is enough to select it.
    EXPECT_EQ(canvas->selection(), (ElementRefs{{1, 0}, {1, 1}}));
    // A copy and not a reference, since the document changes before the comparison.
    const rep::ReportDefinition before = w->document().definition();
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_TRUE(els().empty());
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->document().definition(), before);
}

// Inserted elements land where the user clicked in the band, then next to
// the selection, and never on top of another element or past the page's width.
TEST_F(DesignerWindowTest, NewElementsLandWhereClickedOrBesideTheSelectionAndCoverNothing)
{
    auto w = open();
    QWidget* view = w->canvas()->viewport();
    // The click sets both the current band and the place for the next element: (120.3, 0.7) is
    // snapped to (120, 1).
    QTest::mouseClick(view, Qt::LeftButton, {}, inBand(*w, 1, {120.3, 0.7}));
    ASSERT_EQ(w->canvas()->currentBand(), 1);
    w->action(ReportDesignerWindow::Command::InsertText)->trigger();
    const auto& elements = [&]() -> const std::vector<rep::ReportElement>& {
        return w->document().definition().bands[1].elements;
    };
    ASSERT_EQ(elements().size(), 3u);
    EXPECT_DOUBLE_EQ(elements()[2].x, 120);
    EXPECT_DOUBLE_EQ(elements()[2].y, 1);
    // Each new element becomes the selection, and the next one is placed by it. Four in a row soon
    // use up the free width, which brings the limits checked below into play.
    for (const auto command : {ReportDesignerWindow::Command::InsertBox, ReportDesignerWindow::Command::InsertFormula,
                               ReportDesignerWindow::Command::InsertLine, ReportDesignerWindow::Command::InsertText})
        w->action(command)->trigger();
    ASSERT_EQ(elements().size(), 7u);
    // The formula came beside the box it followed.
    EXPECT_DOUBLE_EQ(elements()[4].x, elements()[3].x + elements()[3].width + DesignDocument::kSnap);
    const rep::ReportBand& band = w->document().definition().bands[1];
    for (std::size_t a = 0; a < band.elements.size(); ++a) {
        const rep::ReportElement& e = band.elements[a];
        EXPECT_LE(e.x + e.width, w->canvas()->contentWidth()) << a;
        EXPECT_LE(e.y + e.height, band.height) << a;
        // Starting at a + 1 compares each pair once and no element with itself.
        for (std::size_t b = a + 1; b < band.elements.size(); ++b) {
            const rep::ReportElement& o = band.elements[b];
            // QRectF calls a rectangle without height empty and says that it meets nothing. The
            // minimum of 0.01 gives the line an area, so an element lying over it is found.
            // Rectangles that merely share an edge do not count as crossing.
            EXPECT_FALSE(QRectF(e.x, e.y, e.width, std::max(e.height, 0.01))
                             .intersects(QRectF(o.x, o.y, o.width, std::max(o.height, 0.01))))
                << a << " covers " << b;
        }
    }
}

TEST_F(DesignerWindowTest, AFormulaIsCheckedAsItIsTypedAndABadOneIsNotSaved)
{
    auto w = open();
    QTest::mouseClick(w->canvas()->viewport(), Qt::LeftButton, {}, centreOf(*w, {1, 1}));
    QLineEdit* box = w->properties()->contentBox();
    QLabel* error = w->properties()->formulaError();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("\"No. \" & {DocNo}"));
    EXPECT_FALSE(error->isVisible());
    struct Case {
        const char* typed;
        int position;   // 0: no fault
    };
    // "Round({DocNo}, 2" has 16 characters, so the missing bracket is at 17. In the last text the
    // stray 1 is character 11. That case has to stay last and faulty, because its text is left in
    // the box for the Save below.
    const Case cases[] = {{"1 +", 4}, {"Round({DocNo}, 2", 17}, {"{DocNo} * 2", 0}, {"Left(\"ab\" 1)", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typing replaces the selected text, and the check follows each key, so no Enter is needed
        // before the message is looked at.
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        EXPECT_EQ(error->isVisible(), c.position != 0);
        if (c.position != 0) {
            const FormulaCheck check = checkFormula(QString::fromUtf8(c.typed));
            EXPECT_EQ(check.position, c.position);
            EXPECT_EQ(error->text(), UIStrings::GetUIString(text::FormulaError).arg(c.position).arg(check.message));
        }
    }
    // Enter takes the last (faulty) formula; Save refuses and names it; the file is untouched.
    const QByteArray original = fileBytes();
    QTest::keyClick(box, Qt::Key_Enter);
    // Enter takes the formula into the document even though it does not parse. The user can leave
    // it half done, and the fault is held back at Save.
    EXPECT_EQ(w->document().definition().bands[1].elements[1].text, QStringLiteral("Left(\"ab\" 1)"));
    EXPECT_FALSE(w->save());
    ASSERT_EQ(m_prompts.size(), 1);
    // The text has places for arguments the test does not rebuild. Cut at the first '%', it still
    // tells which message this is.
    EXPECT_TRUE(m_prompts[0].startsWith(UIStrings::GetUIString(text::NotSaved).section(QLatin1Char('%'), 0, 0)));
    EXPECT_TRUE(m_prompts[0].contains(QStringLiteral("Left(\"ab\" 1)")));
    EXPECT_EQ(fileBytes(), original);
}

TEST_F(DesignerWindowTest, CloseAsksOnlyWithChangesAndDoesWhatTheAnswerSays)
{
    struct Case {
        const char* what;
        bool change;
        int32_t answer;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {"unchanged", false, answer::Cancel, true, false},
        {"changed, Cancel", true, answer::Cancel, false, false},
        {"changed, No", true, answer::No, true, false},
        {"changed, Yes", true, answer::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case answered with Yes writes the file, so each round puts the original back before
        // it opens the window.
        writeFile(rep::writeDefinition(invoice()));
        // Read back from the file, so that the comparison below has the same source on both sides.
        const QByteArray original = fileBytes();
        m_prompts.clear();
        m_answer = c.answer;
        auto w = open();
        bool closed = false;
        // Connected before the close, because the signal is sent while trigger() is still running.
        QObject::connect(w.get(), &ReportDesignerWindow::closed, [&] { closed = true; });
        if (c.change) {
            QTest::mouseClick(w->canvas()->viewport(), Qt::LeftButton, {}, centreOf(*w, {1, 0}));
            QTest::keyClick(w->canvas(), Qt::Key_Right);
        }
        w->action(ReportDesignerWindow::Command::Close)->trigger();
        // A close refused by Cancel must also send no closed signal, since that signal tells
        // others that the editing is over.
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(w->isVisible(), !c.closes);
        EXPECT_EQ(m_prompts, c.change ? QStringList{UIStrings::GetUIString(text::SaveChanges).arg(QStringLiteral("Invoice"))}
                                      : QStringList{});
        EXPECT_EQ(fileBytes() != original, c.written);
        if (c.written) {
            // The field began at 10 and was moved by one step of 0.5, so the file has to hold the
            // change and not merely differ.
            EXPECT_DOUBLE_EQ(rep::readDefinition(fileBytes()).bands[1].elements[0].x, 10.5);
        }
    }
}

TEST_F(DesignerWindowTest, BandsAndGroupsComeAndGoFromTheMenus)
{
    auto w = open();
    // A click on the detail band's caption bar makes it the current band.
    QTest::mouseClick(w->canvas()->viewport(), Qt::LeftButton, {}, inBand(*w, 1, {150, -2}));
    EXPECT_EQ(w->canvas()->currentBand(), 1);
    w->action(ReportDesignerWindow::Command::InsertBox)->trigger();
    ASSERT_EQ(w->document().definition().bands[1].elements.size(), 3u);
    EXPECT_EQ(w->document().definition().bands[1].elements[2].kind, rep::ElementKind::Box);
    // Dragging the detail band's bottom edge makes it taller, on whole mm.
    const double height = w->document().definition().bands[1].height;
    // The bottom edge lies at the band's own height, measured from its top. Pulled down by 4.2 mm,
    // the height is snapped to 4 mm more.
    const QPoint edge = inBand(*w, 1, {170, height});
    const QPoint lower = inBand(*w, 1, {170, height + 4.2});
    QTest::mousePress(w->canvas()->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(w->canvas()->viewport(), lower);
    QTest::mouseRelease(w->canvas()->viewport(), Qt::LeftButton, {}, lower);
    EXPECT_DOUBLE_EQ(w->document().definition().bands[1].height, height + 4);
    w->document().addGroup(QStringLiteral("{Partner.Name}"));
    ASSERT_EQ(w->document().definition().bands.size(), 5u);
    // The group's header has taken index 1 and pushed the detail band to 2, so the same click now
    // makes the header the current band.
    QTest::mouseClick(w->canvas()->viewport(), Qt::LeftButton, {}, inBand(*w, 1, {150, -2}));
    EXPECT_EQ(w->document().definition().bands[size_t(w->canvas()->currentBand())].kind, rep::BandKind::GroupHeader);
    // The group's key shows in the panel, checked as typed, and Enter takes a good one.
    QLineEdit* key = w->properties()->groupKeyBox();
    ASSERT_TRUE(key->isVisible());
    EXPECT_EQ(key->text(), QStringLiteral("{Partner.Name}"));
    key->selectAll();
    // While the brace is open the key does not parse and the message shows. The closing brace
    // typed next takes it away without an Enter.
    QTest::keyClicks(key, QStringLiteral("{DocNo"));
    EXPECT_TRUE(w->properties()->formulaError()->isVisible());
    QTest::keyClicks(key, QStringLiteral("}"));
    EXPECT_FALSE(w->properties()->formulaError()->isVisible());
    QTest::keyClick(key, Qt::Key_Enter);
    EXPECT_EQ(w->document().definition().groups[0].key, QStringLiteral("{DocNo}"));
    ASSERT_TRUE(w->action(ReportDesignerWindow::Command::RemoveGroup)->isEnabled());
    // The command takes the group of the current band. Its header and footer go with it, which
    // brings the five bands back to three.
    w->action(ReportDesignerWindow::Command::RemoveGroup)->trigger();
    EXPECT_TRUE(w->document().definition().groups.empty());
    EXPECT_EQ(w->document().definition().bands.size(), 3u);
}

TEST_F(DesignerWindowTest, CopyAndPasteByKeysIntoTheClickedBand)
{
    auto w = open();
    QApplication::setActiveWindow(w.get());   // the offscreen platform activates no window by itself
    QWidget* view = w->canvas()->viewport();
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(*w, {1, 0}));
    // Shift adds to the selection, so Ctrl+C copies both elements.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, centreOf(*w, {1, 1}));
    QTest::keyClick(w->canvas(), Qt::Key_C, Qt::ControlModifier);
    // A click on the page footer's caption bar makes it the band pasted into.
    QTest::mouseClick(view, Qt::LeftButton, {}, inBand(*w, 2, {150, -2}));
    EXPECT_EQ(w->canvas()->currentBand(), 2);
    QTest::keyClick(w->canvas(), Qt::Key_V, Qt::ControlModifier);
    const rep::ReportDefinition& d = w->document().definition();
    ASSERT_EQ(d.bands[2].elements.size(), 2u);
    // The pasted elements equal their sources in everything, position included. Only the band is
    // new, and it was empty before.
    EXPECT_EQ(d.bands[2].elements[0], d.bands[1].elements[0]);
    EXPECT_EQ(d.bands[2].elements[1], d.bands[1].elements[1]);
    EXPECT_EQ(w->canvas()->selection(), (ElementRefs{{2, 0}, {2, 1}}));
    // Ctrl+Z takes the paste back, Ctrl+Y does it again.
    QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->document().definition().bands[2].elements.empty());
    QTest::keyClick(w->canvas(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w->document().definition().bands[2].elements.size(), 2u);
}

TEST_F(DesignerWindowTest, PrintPreviewShowsTheUnsavedLayoutAndTellsWhatStopsIt)
{
    auto w = open();
    EXPECT_FALSE(w->action(ReportDesignerWindow::Command::Preview)->isEnabled());   // no data to show
    std::vector<rep::ReportDefinition> runs;
    // Stands in for the run on a database. It notes each layout it gets, gives two empty pages,
    // and throws as soon as the detail band holds more than two elements, which lets a test choose
    // failure by adding one.
    w->setPreview([&](const rep::ReportDefinition& d, int32_t) {
        runs.push_back(d);
        if (d.bands[1].elements.size() > 2)
            throw Error(0x80043A04, QStringLiteral("report"), QStringLiteral("no such field"));
        auto pages = std::make_shared<rep::ReportDocument>();
        pages->pageSize = QSizeF(210, 297);
        pages->pages.resize(2);
        return pages;
    });
    QAction* preview = w->action(ReportDesignerWindow::Command::Preview);
    ASSERT_TRUE(preview->isEnabled());
    // The layout as changed, not as saved, goes to the run; its pages show in the viewer.
    QTest::mouseClick(w->canvas()->viewport(), Qt::LeftButton, {}, centreOf(*w, {1, 0}));
    QTest::keyClick(w->canvas(), Qt::Key_Right);
    int shownPages = 0;
    // The dialog is handled while trigger() waits for it. The page count is copied out, because
    // the viewer goes with the dialog.
    outputtest::whileShown([&] { preview->trigger(); },
                           [&](QWidget& d) {
                               auto* viewer = d.findChild<rep::ReportViewer*>();
                               ASSERT_TRUE(viewer);
                               shownPages = viewer->pageCount();
                               EXPECT_TRUE(d.windowTitle().contains(QStringLiteral("Invoice")));
                           });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], w->document().definition());
    EXPECT_EQ(shownPages, 2);
    // A run that fails tells the engine's words; a formula that does not parse stops it first.
    w->document().addElement(1, designtest::element(rep::ElementKind::Field, QStringLiteral("Nope"), 0, 0, 10, 5));
    // The added field is the third element, so the run throws. The window must turn that into a
    // message and a false result, and not let the error out.
    EXPECT_FALSE(w->preview());
    EXPECT_EQ(m_prompts, QStringList{QStringLiteral("no such field")});
    m_prompts.clear();
    w->document().addElement(1, designtest::element(rep::ElementKind::Formula, QStringLiteral("1 +"), 0, 0, 10, 5));
    EXPECT_FALSE(w->preview());
    // Still 2: the first preview and the one that threw. The faulty formula was found before a
    // third run could start.
    EXPECT_EQ(runs.size(), 2u);
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_TRUE(m_prompts[0].contains(QStringLiteral("1 +")));
    // The list of faulty formulas is the one Save shows, but nothing was to be saved here, so the
    // words about not saving must be missing.
    EXPECT_FALSE(m_prompts[0].contains(UIStrings::GetUIString(text::NotSaved).section(QLatin1Char('%'), 0, 0)));
    EXPECT_EQ(w->document().isModified(), true);   // a preview saves nothing
}

TEST_F(DesignerWindowTest, PreviewRecordTellsWhyThereIsNothingToPick)
{
    auto w = open();
    int runs = 0;
    // Set so that the command lacks nothing but the list of records. The counter proves at the end
    // that no preview ran without a picked record.
    w->setPreview([&](const rep::ReportDefinition&, int32_t) {
        ++runs;
        return std::make_shared<rep::ReportDocument>();
    });
    QAction* pick = w->action(ReportDesignerWindow::Command::PreviewRecord);
    EXPECT_FALSE(pick->isEnabled());   // no list of records
    struct Case {
        const char* what;
        // A function from the report's type to its records, called when the user wants to pick.
        // That is why it may fail as late as that.
        RecordList records;
        QString told;
    };
    const Case cases[] = {
        {"a type without records", [](const QString&) { return std::vector<PreviewRecord>{}; },
         UIStrings::GetUIString(text::NoRecords)},
        {"a list that cannot be read",
         [](const QString&) -> std::vector<PreviewRecord> {
             throw Error(0x80043A04, QStringLiteral("report"), QStringLiteral("no such table"));
         },
         QStringLiteral("no such table")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_prompts.clear();
        w->setRecordList(c.records);
        // Setting the list is what enables the command. An empty or unreadable list is found out
        // only when it is used, and is then told.
        ASSERT_TRUE(pick->isEnabled());
        EXPECT_FALSE(w->previewPickedRecord());
        EXPECT_EQ(m_prompts, QStringList{c.told});
    }
    EXPECT_EQ(runs, 0);
}

TEST_F(DesignerWindowTest, AWorkingFileThatHoldsNoReportIsToldAndNotOpened)
{
    writeFile("{\"format\":\"something else\"}");
    InProcessDesigner designer;
    designer.setContext({nullptr, QStringLiteral("Invoice")});
    // edit() returns 1 when it cannot open the file, without showing a window to wait for. No
    // drive is needed here for that reason.
    EXPECT_EQ(designer.edit(m_file), 1);
    ASSERT_EQ(m_prompts.size(), 1);
    // The file is left exactly as it was, so content the designer does not understand is not lost.
    EXPECT_EQ(fileBytes(), QByteArray("{\"format\":\"something else\"}"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ReportDesignerWindow*>(w) && w->isVisible());
    // A file that is missing altogether gives the same result as one that holds no report.
    EXPECT_EQ(designer.edit(m_dir.filePath(QStringLiteral("missing.qelreport"))), 1);
}

class DesignerLook : public qeltest::look::LookTest {};

// Each look() call takes one picture under its own name. The widgets are shown one after the
// other, with the selection set first, since it decides what the properties panel shows.
TEST_P(DesignerLook, TheWindowWithAnElementSelected)
{
    UIStrings::InitUIStrings();
    QTemporaryDir dir;
    // The definition is handed over directly, so the file need not exist; its path is needed only
    // for a save, and none is made.
    ReportDesignerWindow w(invoice(), dir.filePath(QStringLiteral("x.qelreport")), QStringLiteral("Invoice"), fieldsOf,
                           captionOf);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.canvas()->setSelection({{1, 1}});
    look(&w, "report-designer");
    // With no element selected and a current band set, the panel changes to the band's properties,
    // which is the second picture.
    w.canvas()->setSelection({});
    w.canvas()->setCurrentBand(1);
    look(w.properties(), "report-designer-band");
    // One empty page of 210 by 297 mm is enough to show the preview's frame without running a
    // report.
    auto pages = std::make_shared<rep::ReportDocument>();
    pages->pageSize = QSizeF(210, 297);
    pages->pages.resize(1);
    PreviewDialog preview(pages, QStringLiteral("Invoice"), &w);
    preview.show();
    look(&preview, "report-designer-preview");
    preview.hide();
    // The entries are given here, newest first as the picker lists them, so the picture does not
    // depend on a database.
    RecordPickerDialog picker({{7, QStringLiteral("INV-2026-0007 (7)")}, {6, QStringLiteral("INV-2026-0006 (6)")}},
                              QStringLiteral("Invoice"), &w);
    picker.show();
    look(&picker, "report-designer-record-picker");
}
QEL_LOOK_TEST_SUITE(DesignerLook);
