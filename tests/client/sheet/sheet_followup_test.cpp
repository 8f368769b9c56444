// The sheet's faces to the scripts ("_list_" and "_sheet_", Properties by
// name) and the follow-up of a saved sales or purchase document: the
// completion dialog made once per sheet, shown when it has something to
// offer, and the document shown again when it changed something.
#include "sheet_fixture.h"

#include "client/document/dochooks.h"
#include "client/sheet/completiondialog.h"

namespace sheettest {
namespace {

using namespace qel;

Variant property(const ObjectPtr& face, const char* name)
{
    Args a{Variant(QString::fromLatin1(name))};
    return face->get(QStringLiteral("Properties"), a);
}

void letProperty(const ObjectPtr& face, const char* name, const Variant& value)
{
    Args a{Variant(QString::fromLatin1(name))};
    face->set(QStringLiteral("Properties"), a, value);
}

// Collects the script faces a sheet hands out; names and objects grow together, so the same index
// gives a face and its name. The hook has to be in place before the test builds its sheet, as the
// faces are handed over during that setup.
class SheetScriptFaceTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        documentHooks().scriptObject = [this](QELDocObject&, const QString& name, const ObjectPtr& o) {
            names << name;
            objects.push_back(o);
        };
    }
    QStringList names;
    // Holding the faces here keeps them usable after the sheet is destroyed, which the end of the
    // test relies on.
    std::vector<ObjectPtr> objects;
};

TEST_F(SheetScriptFaceTest, TheListAndTheSheetAreReachedByName)
{
    auto sheet = fakeSheet(dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(anInvoice())));
    ASSERT_EQ(names, QStringList({QStringLiteral("_list_"), QStringLiteral("_sheet_")}));
    const ObjectPtr list = objects[0];
    const ObjectPtr face = objects[1];

    // Read with a lower-case name and written below in mixed case: property names ignore case.
    EXPECT_FALSE(property(face, "keepfocusonsave").isTrue());
    letProperty(face, "KeepFocusOnSave", Variant(true));
    EXPECT_TRUE(sheet->KeepFocusOnSave());
    letProperty(face, "KeepFocusOnSave", Variant(QStringLiteral("not a Boolean")));   // quietly ignored
    EXPECT_TRUE(sheet->KeepFocusOnSave());
    EXPECT_TRUE(property(face, "KeepFocusOnSave").isTrue());
    // An unknown name reads as Empty, and writing to it below is accepted without an error.
    EXPECT_TRUE(property(face, "NoSuchProperty").isEmpty());
    letProperty(face, "NoSuchProperty", Variant(1));

    // The list's face is the grid's script properties.
    letProperty(list, "EditOnly", Variant(true));
    EXPECT_TRUE(sheet->docList()->EditOnly);
    EXPECT_TRUE(property(list, "EditOnly").isTrue());

    // Scripts may outlive the sheet: the faces then read Empty and change nothing.
    sheet.reset();
    EXPECT_TRUE(property(face, "KeepFocusOnSave").isEmpty());
    letProperty(face, "KeepFocusOnSave", Variant(true));
    EXPECT_TRUE(property(list, "EditOnly").isEmpty());
}

// --- the completion dialog ---------------------------------------------------------------------------------------

struct DialogLog {
    // Kept in the fixture and not in the dialog, so the counts can still be read after the sheet
    // has let its dialog go.
    int made = 0, created = 0, shown = 0, destroyed = 0;
    bool createAnswer = true;
    bool changed = false;
    DocObjectPtr doc;
};

class FakeCompletion : public CompletionDialog {
public:
    explicit FakeCompletion(DialogLog& log) : m_log(log) {}
    bool Create(const DocObjectPtr& doc) override
    {
        // Counted whatever the answer, so a dialog with nothing to offer still shows up as
        // created.
        ++m_log.created;
        m_log.doc = doc;
        return m_log.createAnswer;
    }
    void showModal() override { ++m_log.shown; }
    bool Changed() const override { return m_log.changed; }
    // Counts explicit Destroy calls, not the C++ destructor.
    void Destroy() override { ++m_log.destroyed; }

private:
    DialogLog& m_log;
};

class SheetFollowUpTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setCompletionDialogFactory([this] {
            ++log.made;
            return std::make_unique<FakeCompletion>(log);
        });
    }
    void TearDown() override
    {
        // The factory is set globally and captures this fixture, so it must be removed before the
        // fixture goes; a later test would otherwise call into a dead object.
        setCompletionDialogFactory(nullptr);
        SheetTest::TearDown();
    }
    bool followUp(TracingSheet& sheet)
    {
        // Runs the follow-up step alone, without a save before it.
        Variant none;
        return sheet.Execute(QStringLiteral("AfterDataSaveEx"), none);
    }
    DialogLog log;
};

// One case: the table and the dialog's two answers go in, the remaining fields are what the sheet
// should do with them.
struct FollowUp {
    const char* table;
    bool createAnswer;
    bool changed;
    bool result;
    int shown;
    bool shownAgain;   // the script ran and the parts show the document again
};

class SheetFollowUpCases : public SheetFollowUpTest, public ::testing::WithParamInterface<FollowUp> {};

TEST_P(SheetFollowUpCases, TheDialogServesTheSalesAndPurchaseDocuments)
{
    const FollowUp& c = GetParam();
    log.createAnswer = c.createAnswer;
    log.changed = c.changed;
    auto sheet = fakeSheet(dataObject(QString::fromLatin1(c.table)));
    EXPECT_EQ(followUp(*sheet), c.result);
    EXPECT_EQ(log.shown, c.shown);
    // A table with a follow-up has the dialog created for the sheet's own document object, even
    // when it then has nothing to offer; for other tables the factory is not called at all.
    if (c.result)
        EXPECT_EQ(log.doc, sheet->DocOB());
    else
        EXPECT_EQ(log.made, 0);
    const int script = int(trace.indexOf(QStringLiteral("script:*Doc_AfterSalesDialog")));
    EXPECT_EQ(script >= 0, c.shownAgain) << trace.join(QLatin1Char(' ')).toStdString();
    // The search starts at the script's entry, so a Refresh counts when it comes after the script
    // and not before it.
    if (c.shownAgain)
        EXPECT_TRUE(trace.mid(script).contains(QStringLiteral("rows.Refresh"))) << trace.join(QLatin1Char(' ')).toStdString();
    else
        EXPECT_FALSE(trace.contains(QStringLiteral("rows.Refresh"))) << trace.join(QLatin1Char(' ')).toStdString();
}

// GRArticle gives the same dialog answers as PDReceiptD yet expects nothing, so the table alone
// decides there. The table is also the test's name, so a second case for the same table needs
// another naming scheme.
INSTANTIATE_TEST_SUITE_P(
    Tables, SheetFollowUpCases,
    ::testing::Values(FollowUp{"SDOrder", false, false, true, 0, false},    // nothing to offer: not shown
                      FollowUp{"SDInvoice", true, false, true, 1, false},   // shown, nothing done
                      FollowUp{"PDReceiptD", true, true, true, 1, true},    // shown, something done
                      FollowUp{"GRArticle", true, true, false, 0, false}),  // no follow-up for the table
    [](const ::testing::TestParamInfo<FollowUp>& info) { return std::string(info.param.table); });

TEST_F(SheetFollowUpTest, OneDialogServesEverySaveOfTheSheetAndGoesWithIt)
{
    auto sheet = fakeSheet(dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(anInvoice())));
    EXPECT_TRUE(followUp(*sheet));
    EXPECT_TRUE(followUp(*sheet));
    EXPECT_EQ(log.made, 1);
    // The dialog object is reused, but Create runs again for each follow-up: one made, two
    // created, two shown.
    EXPECT_EQ(log.created, 2);
    EXPECT_EQ(log.shown, 2);
    EXPECT_EQ(log.destroyed, 0);
    sheet->Cleanup();
    EXPECT_EQ(log.destroyed, 1);
    sheet.reset();
    // Cleanup has already destroyed the dialog, and deleting the sheet must not call Destroy a
    // second time.
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(SheetFollowUpTest, WithoutADialogTheFollowUpShowsNothing)
{
    // Removed before the sheet is built, so it finds no factory. The follow-up still answers true:
    // the result tells that the table has one, not that a dialog was shown.
    setCompletionDialogFactory(nullptr);
    auto sheet = fakeSheet(dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(anInvoice())));
    EXPECT_TRUE(followUp(*sheet));
    EXPECT_EQ(log.made, 0);
    EXPECT_FALSE(trace.contains(QStringLiteral("script:*Doc_AfterSalesDialog")));
}

}  // namespace
}  // namespace sheettest
