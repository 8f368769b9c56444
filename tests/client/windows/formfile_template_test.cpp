// Every form of the demo database (the template's forms) written as a
// form-definition file and run, as an import runs it, into a target that
// knows every form index under other IDs; and the demo administrator's
// export of three forms, then of every form, imported into a database made
// without forms, on SQLite and on PostgreSQL.
#include "client/grid/grid_fixture.h"
#include "../document/formfile_standin.h"

#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/formfile.h"
#include "client/output/formexport.h"
#include "client/output/formimportrun.h"
#include "client/output/outputinstall.h"
#include "shared/filedialogcontrol.h"
#include "shared/saveasdialog.h"
#include "shared/uistrings.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/layouttext.h"
#include "support/qstring_print.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::formfile;
using formfiletest::FormsStandIn;
using formfiletest::Row;
using formfiletest::runFile;

namespace {

// Every form of the template written and run into a target that knows every
// form index under other IDs: each column comes back, the layout's
// references name the same forms, and a second run changes nothing.
class FormFileTemplate : public gridtest::OnBothBackends<gridtest::GridTest> {};

TEST_P(FormFileTemplate, EveryTemplateFormComesBackColumnByColumn)
{
    const SDObjectPtr forms = dataObject(QStringLiteral("QELForms"));
    ASSERT_TRUE(forms);
    const ds::CachePtr source = forms->Data();
    // With no rows the loops below would compare nothing and still pass.
    ASSERT_GT(source->RecordCount(), 10);
    QHash<int32_t, QString> sourceIndexes;
    for (source->MoveFirst(); !source->isEOF(); source->MoveNext())
        sourceIndexes.insert(source->Field(QStringLiteral("ID")).toLong(),
                             source->Field(QStringLiteral("QELIndex")).toText());
    auto target = std::make_shared<FormsStandIn>();
    QHash<int32_t, QString> targetIndexes;
    // The target rows start with just an ID and an index, so the values compared later come from
    // the run file. The first form gets ID 5000, the next 5001. QHash gives its values in no fixed
    // order, so these IDs do not follow the source's order.
    for (const QString& index : sourceIndexes) {
        const int32_t id = 5000 + int32_t(target->rows.size());
        target->rows.push_back(Row{{QStringLiteral("ID"), Variant(id)}, {QStringLiteral("QELIndex"), Variant(index)}});
        targetIndexes.insert(id, index);
    }
    // The returned function keeps a reference to the map, not a copy, so the map must outlive it;
    // a temporary must not be passed.
    const auto indexIn = [](const QHash<int32_t, QString>& indexes) {
        return [&indexes](int32_t id) -> std::optional<QString> {
            // value() alone would give an empty string for an unknown ID, which could not be told
            // from a form with an empty index.
            if (!indexes.contains(id))
                return std::nullopt;
            return indexes.value(id);
        };
    };
    // The text columns are compared for null as well as for content; the number columns below by
    // their text alone, so 1 held in two different number types counts as equal.
    const QStringList texts = {QStringLiteral("Name_ENG"), QStringLiteral("Name_RUS"), QStringLiteral("Name_LAT"),
                               QStringLiteral("Name_LIT"), QStringLiteral("Name_FIN"), QStringLiteral("QELIndex"),
                               QStringLiteral("Code"),     QStringLiteral("DXCode")};
    const QStringList numbers = {QStringLiteral("Type"),  QStringLiteral("HelpID"), QStringLiteral("xLeft"),
                                 QStringLiteral("xTop"),  QStringLiteral("Width"),  QStringLiteral("Height")};
    // The first pass writes into rows that hold only their ID and index, the second over rows that
    // are already complete. Both must end with the same values and the same number of rows.
    for (int pass = 0; pass < 2; ++pass) {
        for (source->MoveFirst(); !source->isEOF(); source->MoveNext()) {
            FormRow row;
            // Reads whatever record the source stands on at the time of the call, so the file text
            // has to be made before the loop moves on. A column the cache does not have gives
            // nullopt, which is different from a column that is there but null.
            row.field = [&](const QString& column) -> std::optional<Variant> {
                if (source->fieldIndex(column) < 0)
                    return std::nullopt;
                return source->Field(column);
            };
            row.indexOfForm = indexIn(sourceIndexes);
            const QString index = source->Field(QStringLiteral("QELIndex")).toText();
            const QString text = formFileText(row, Style::LineList);
            // An empty result means that the file ran without an error. Only after that does
            // target->current tell which row it wrote, so the run comes first and a failure ends
            // the test.
            ASSERT_EQ(runFile(text, target), QString()) << index.toStdString();
            const Row& back = target->rows.at(std::size_t(target->current));
            for (const QString& c : texts) {
                const Variant was = source->Field(c);
                // Checked apart from the text, since a null that came back as an empty text could
                // have equal text.
                EXPECT_EQ(back.at(c).isNull(), was.isNull()) << index.toStdString() << " " << c.toStdString();
                EXPECT_EQ(back.at(c).toText(), was.toText()) << index.toStdString() << " " << c.toStdString();
            }
            for (const QString& c : numbers)
                EXPECT_EQ(back.at(c).toText(), source->Field(c).toText()) << index.toStdString() << " " << c.toStdString();
            // The target row has this column under a different letter case than the name asked of
            // the source.
            EXPECT_EQ(back.at(QStringLiteral("Sys_Flags")).toText(), source->Field(QStringLiteral("sys_flags")).toText());
            for (const char* memo : {"Script", "Comments"})
                EXPECT_EQ(back.at(QLatin1String(memo)).toText(), source->Field(QLatin1String(memo)).toText())
                    << index.toStdString() << " " << memo;
            // The layout names the same forms, by their IDs in the target.
            const QString layout = source->Field(QStringLiteral("Layout")).toText();
            // The raw layouts differ by their IDs, so both are turned into index form first. If a
            // form has ID 12 in the source and 5003 in the target, each side looks the ID up in
            // its own map and both yield the same index.
            EXPECT_EQ(layout::exportFormReferences(back.at(QStringLiteral("Layout")).toText(), indexIn(targetIndexes)),
                      layout::exportFormReferences(layout, indexIn(sourceIndexes)))
                << index.toStdString();
        }
        // Every form found its row: nothing was added, the first time or the second.
        EXPECT_EQ(target->rows.size(), std::size_t(sourceIndexes.size()));
    }
}

QEL_DATA_BACKENDS(FormFileTemplate);

// The list of forms of a session as a forms list window's document holds it.
DocObjectPtr formsListOf(const DataGlobalsPtr& session)
{
    // The document, its server ID and its data all come from the session passed in, so the same
    // helper serves the demo database as the export's source and the second database as the
    // import's target.
    DocObjectPtr doc = QELDocObject::create();
    doc->setServerID(session->serverID());
    SDObjectPtr list = SDObject::create();
    list->Init(QStringLiteral("QELForms"), session->Server(), 1);
    list->Load(QStringLiteral("ID"), QString(), true);
    doc->setDataOB(list);
    return doc;
}

// The target is a second database beside the demo copy: another SQLite
// file, or another database of the cluster (its administrator the demo's
// Admin login, which the cluster's databases share).
class FormFileTransfer : public gridtest::OnBothBackends<gridtest::GridTest> {};

TEST_P(FormFileTransfer, ThreeFormsThenEveryFormExportedAndImportedIntoAnotherDatabase)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    namespace fx = qel::output::formexport;
    namespace fi = qel::output::formimport;
    // The language is shared by the whole program, so the current one is kept here and put back at
    // the end. The finished message expected below is fetched in the same language as the import
    // reports it.
    const int language = UIStrings::UILanguage();
    UIStrings::setUILanguage(3);
    output::installReports();
    QStringList messages;
    // Answers each message with 1 and keeps its text, so no box waits for a user and a failed
    // check can print what was said.
    const auto told = [&messages](const QString& prompt, int32_t) {
        messages << prompt;
        return 1;
    };
    fx::ui().msgBox = told;
    fi::importUi().msgBox = told;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The show handler below holds this variable by reference; giving it another path later sends
    // the second export to another folder.
    QString exportFolder = folder.path();

    // The demo administrator exports three forms: OK All on the first.
    const QStringList indexes = {QStringLiteral("QELGRPriceListList"), QStringLiteral("QELGRPriceListDoc"),
                                 QStringLiteral("QELGRCompanyList")};
    DocObjectPtr source = formsListOf(m_admin);
    const ds::CachePtr sourceRows = source->DataOB()->Data();
    std::vector<Variant> marks;
    QHash<int32_t, QString> exportedIndexes;
    // Find moves the shared cache to the form, and the bookmark and the ID are then read from that
    // record. A failed Find must stop the test, or another row would be marked.
    for (const QString& index : indexes) {
        ASSERT_TRUE(sourceRows->Find(QStringLiteral("QELIndex = '") + index + u'\''));
        marks.push_back(sourceRows->Bookmark());
        exportedIndexes.insert(sourceRows->Field(QStringLiteral("ID")).toLong(), index);
    }
    source->prnSelBookmarks = marks;
    // Stands in for the user at the save dialog: the proposed file name stays, only its folder is
    // replaced, and OK All is pressed.
    fx::ui().show = [&](SaveAsDialog& d) {
        d.newName()->setText(QDir(exportFolder).filePath(QFileInfo(d.ExportReportPath()).fileName()));
        d.okAllButton()->click();
    };
    source->CommonExport();
    QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    // Counts files, not calls, so two forms given the same file name would show up here as a
    // missing file.
    ASSERT_EQ(files.size(), 3) << messages.join(u'|').toStdString();

    // Another database, made without forms: the files imported at once.
    const QString targetDb = newDatabase(QStringLiteral("formstarget"), QStringLiteral("demo"));
    const DataGlobalsPtr target = logonAsProgram(targetDb, QStringLiteral("Admin"), QStringLiteral("demo"));
    ASSERT_TRUE(target);
    // Starting from zero, any form found in the target later must have come from the import.
    ASSERT_EQ(rawValue(targetDb, QStringLiteral("SELECT COUNT(*) FROM QELForms")), QStringLiteral("0"));
    DocObjectPtr imported = formsListOf(target);
    // The chooser refers to this variable and returns its content at each call, so changing the
    // paths is enough to feed the next import.
    filedialog::Answer chosen;
    for (const QString& f : files)
        chosen.paths << QDir(folder.path()).filePath(f);
    filedialog::chooser() = [&](const filedialog::Request&) { return chosen; };
    // Browsing comes before the click, so that the chosen files are in the dialog when OK All is
    // pressed.
    fi::importUi().choose = [](SaveAsDialog& d) {
        d.browse();
        d.okAllButton()->click();
    };
    messages.clear();
    imported->CommonImport();
    // The whole list is compared: the finished message must be the only one, and a warning beside
    // it fails the test.
    EXPECT_EQ(messages, QStringList{UIStrings::GetUIString(fi::textid::Finished)});

    // Column by column as in the demo database; the references among the
    // three carry the target's IDs, the others are empty.
    QHash<int32_t, QString> targetIndexes;
    const ds::CachePtr targetRows = target->GetIQELObject(QStringLiteral("QELForms"), QStringLiteral("ID"), QString());
    ASSERT_EQ(targetRows->RecordCount(), 3);
    for (targetRows->MoveFirst(); !targetRows->isEOF(); targetRows->MoveNext())
        targetIndexes.insert(targetRows->Field(QStringLiteral("ID")).toLong(),
                             targetRows->Field(QStringLiteral("QELIndex")).toText());
    const auto indexIn = [](const QHash<int32_t, QString>& known) {
        return [&known](int32_t id) -> std::optional<QString> {
            if (!known.contains(id))
                return std::nullopt;
            return known.value(id);
        };
    };
    // Each Find places its own cache on the form, and the Field calls below read from those two
    // records. The ID is left out of the comparison because the target assigns its own.
    for (const QString& index : indexes) {
        ASSERT_TRUE(sourceRows->Find(QStringLiteral("QELIndex = '") + index + u'\''));
        ASSERT_TRUE(targetRows->Find(QStringLiteral("QELIndex = '") + index + u'\'')) << index.toStdString();
        for (const char* column : {"Name", "Name_ENG", "Name_FIN", "QelID", "Type", "Code", "DXCode", "Script",
                                   "Comments", "Width", "Height", "sys_flags"}) {
            const QString c = QString::fromLatin1(column);
            EXPECT_EQ(targetRows->Field(c).toText(), sourceRows->Field(c).toText()) << index.toStdString() << " " << column;
        }
        // The source side uses the map of the three exported forms, not of all forms. A reference
        // to any other form is therefore unknown there too, and matches the one left empty in the
        // target.
        EXPECT_EQ(layout::exportFormReferences(targetRows->Field(QStringLiteral("Layout")).toText(), indexIn(targetIndexes)),
                  layout::exportFormReferences(sourceRows->Field(QStringLiteral("Layout")).toText(), indexIn(exportedIndexes)))
            << index.toStdString();
    }

    // A second import changes nothing.
    messages.clear();
    // The chooser still returns the same three files. Had the forms not been matched with their
    // rows, the count would be 6 instead of 3.
    imported->CommonImport();
    EXPECT_EQ(rawValue(targetDb, QStringLiteral("SELECT COUNT(*) FROM QELForms")), QStringLiteral("3"));

    // Then every form of the demo database: each row equal column by column,
    // every reference found under the target's IDs (the three's too).
    QHash<int32_t, QString> allIndexes;
    std::vector<Variant> all;
    for (sourceRows->MoveFirst(); !sourceRows->isEOF(); sourceRows->MoveNext()) {
        allIndexes.insert(sourceRows->Field(QStringLiteral("ID")).toLong(),
                          sourceRows->Field(QStringLiteral("QELIndex")).toText());
        all.push_back(sourceRows->Bookmark());
    }
    ASSERT_GT(all.size(), 10u);
    source->prnSelBookmarks = all;
    // A folder of its own keeps the three earlier files out of the count and out of the next
    // import.
    QTemporaryDir everyFolder;
    ASSERT_TRUE(everyFolder.isValid());
    exportFolder = everyFolder.path();
    messages.clear();
    source->CommonExport();
    files = QDir(exportFolder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), int(all.size())) << messages.join(u'|').toStdString();
    chosen.paths.clear();
    for (const QString& f : files)
        chosen.paths << QDir(exportFolder).filePath(f);
    messages.clear();
    // Three of these forms are already in the target. With 60 forms, 57 are added and three
    // written again; adding those three anew would give 63 rows and fail the count below.
    imported->CommonImport();
    EXPECT_EQ(messages, QStringList{UIStrings::GetUIString(fi::textid::Finished)});
    const ds::CachePtr everyRow = target->GetIQELObject(QStringLiteral("QELForms"), QStringLiteral("ID"), QString());
    ASSERT_EQ(everyRow->RecordCount(), int32_t(all.size()));
    // Filled again from the new read, since the earlier map knows only three forms and would leave
    // references to the others unresolved.
    targetIndexes.clear();
    for (everyRow->MoveFirst(); !everyRow->isEOF(); everyRow->MoveNext())
        targetIndexes.insert(everyRow->Field(QStringLiteral("ID")).toLong(),
                             everyRow->Field(QStringLiteral("QELIndex")).toText());
    for (const QString& index : allIndexes) {
        ASSERT_TRUE(sourceRows->Find(QStringLiteral("QELIndex = '") + index + u'\''));
        ASSERT_TRUE(everyRow->Find(QStringLiteral("QELIndex = '") + index + u'\'')) << index.toStdString();
        for (const char* column : {"Name", "Name_ENG", "Name_LAT", "Name_FIN", "QelID", "Type", "Code", "DXCode",
                                   "Script", "Comments", "Width", "Height", "sys_flags"}) {
            const QString c = QString::fromLatin1(column);
            EXPECT_EQ(everyRow->Field(c).toText(), sourceRows->Field(c).toText()) << index.toStdString() << " " << column;
        }
        // A memo without text stays without one (never an empty text).
        for (const char* memo : {"Script", "Comments"})
            EXPECT_EQ(everyRow->Field(QLatin1String(memo)).isNull(), sourceRows->Field(QLatin1String(memo)).isNull())
                << index.toStdString() << " " << memo;
        const QString layout = everyRow->Field(QStringLiteral("Layout")).toText();
        // Both maps now cover every form, so a reference left empty by the first import must have
        // been filled by this one to match the source.
        EXPECT_EQ(layout::exportFormReferences(layout, indexIn(targetIndexes)),
                  layout::exportFormReferences(sourceRows->Field(QStringLiteral("Layout")).toText(), indexIn(allIndexes)))
            << index.toStdString();
    }

    // These hooks outlive the test, while the handlers set above refer to its local variables, so
    // the defaults have to return before those variables go.
    filedialog::chooser() = filedialog::showChooser;
    fx::ui() = fx::Ui{};
    fi::importUi() = fi::ImportUi{};
    documentHooks().formFiles = nullptr;
    // The documents are released while the sessions they were opened on still exist.
    imported.reset();
    source.reset();
    UIStrings::setUILanguage(language);
}

QEL_DATA_BACKENDS(FormFileTransfer);

}  // namespace
