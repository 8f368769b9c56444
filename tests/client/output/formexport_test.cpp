// The export of form definitions from a list over the forms table, on both
// database kinds: the dialog per form and its answers (OK, OK All, Skip,
// Cancel), the files written and their text, the folder remembered, forms
// without DXCode, suffixes, overwriting, folders that cannot be made, and
// lists of other types.
#include "output_fixture.h"

#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/formfile.h"
#include "client/output/formexport.h"
#include "client/output/outputinstall.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/msgbox.h"
#include "shared/saveasdialog.h"
#include "shared/uistrings.h"
#include "support/qstring_print.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;
using saveas::Pressed;
namespace fx = qel::output::formexport;

namespace {

// What the user answers in one dialog: the button, and the path typed
// first (empty: the path offered stays).
struct Reply {
    Pressed button;
    QString path;
};

// What a dialog offered.
struct Offer {
    QString form;
    QString path;
    QStringList buttons;   // the buttons shown
};

class FormExportTest : public outputtest::FormFilesTest {
protected:
    void SetUp() override
    {
        FormFilesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        documentHooks().msgBox = [this](const QString& prompt, int32_t style, const QString&) {
            m_messages << prompt;
            if ((style & msgstyle::ButtonSet) == msgstyle::YesNo)
                return m_yes ? answer::Yes : answer::No;
            return answer::OK;
        };
        fx::ui().show = [this](SaveAsDialog& d) {
            Offer offer{d.oldName()->text(), d.ExportReportPath(), {}};
            for (QPushButton* b : {d.okButton(), d.okAllButton(), d.skipButton(), d.cancelButton()})
                if (!b->isHidden())
                    offer.buttons << b->objectName();
            m_offers.push_back(offer);
            ASSERT_FALSE(m_replies.empty()) << "a dialog more than expected";
            const Reply reply = m_replies.front();
            m_replies.erase(m_replies.begin());
            if (!reply.path.isEmpty())
                d.newName()->setText(reply.path);
            QPushButton* const buttons[] = {nullptr, d.okButton(), d.okAllButton(), d.skipButton(), d.cancelButton()};
            QPushButton* b = buttons[int(reply.button)];
            ASSERT_FALSE(b->isHidden());
            b->click();
        };
        m_invoiceId = addForm("Invoices", "XINV", "DXINV", "SDInvoice", QString());
        m_orderId = addForm("Orders", "XORD", "DXORD", "SDOrder",
                            QStringLiteral("With DS\r\n\t.IDLinkForm = %1\r\nEnd With\r\n").arg(m_invoiceId));
        m_plainId = addForm("Plain", "", "DXPLAIN", "GRArticle", QString());
        m_doc = QELDocObject::create();
        m_doc->setServerID(m_server);
        m_list = SDObject::create();
        m_list->Init(QStringLiteral("QELForms"), m_admin->Server(), 1);
        // The list shows a few columns only: the export reads each form whole.
        m_list->Load(QStringLiteral("ID"), QString(), true);
        m_doc->setDataOB(m_list);
        m_doc->WriteUserOption(QString::fromLatin1(fx::kFolderOption), QString(), Variant(m_folder.path()));
    }
    void TearDown() override
    {
        fx::ui() = fx::Ui{};
        documentHooks().msgBox = nullptr;
        m_doc.reset();
        FormFilesTest::TearDown();
    }

    int32_t addForm(const char* name, const QString& index, const QString& dxCode, const char* type,
                    const QString& layout)
    {
        const auto text = [](const QString& s) -> QString {
            return s.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + s + QLatin1Char('\'');
        };
        exec(m_admin, QStringLiteral("INSERT INTO QELForms (Name, QELIndex, DXCode, QelID, Type, Layout, Width) "
                                     "VALUES ('%1', %2, %3, '%4', 1, %5, 9000)")
                          .arg(QLatin1String(name), text(index), text(dxCode), QLatin1String(type), text(layout)));
        return rawValue(m_db, QStringLiteral("SELECT max(ID) FROM QELForms")).toInt();
    }
    Variant bookmarkOf(int32_t id)
    {
        const ds::CachePtr cache = m_list->Data();
        EXPECT_TRUE(cache->Find(QStringLiteral("ID = ") + QString::number(id)));
        return cache->Bookmark();
    }
    void choose(std::initializer_list<int32_t> ids)
    {
        std::vector<Variant> marks;
        for (int32_t id : ids)
            marks.push_back(bookmarkOf(id));
        m_doc->prnSelBookmarks = marks;
    }
    QString pathIn(const QString& folder, const QString& name) const { return QDir(folder).filePath(name); }
    QString fileText(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
    QString finished() const { return UIStrings::GetUIString(fx::textid::ExportFinished); }

    QTemporaryDir& m_folder = m_dir;
    DocObjectPtr m_doc;
    SDObjectPtr m_list;
    int32_t m_invoiceId = 0;
    int32_t m_orderId = 0;
    int32_t m_plainId = 0;
    std::vector<Reply> m_replies;
    std::vector<Offer> m_offers;
    QStringList m_messages;
    bool m_yes = true;
};

const QString kInvoiceFile = QStringLiteral("Invoices~XINV~SDInvoice.qfm");
const QString kOrderFile = QStringLiteral("Orders~XORD~SDOrder.qfm");
const QString kPlainFile = QStringLiteral("Plain~DXPLAIN~GRArticle.qfm");

TEST_P(FormExportTest, EachFormItsDialogAndItsFile)
{
    choose({m_invoiceId, m_orderId, m_plainId});
    QTemporaryDir other;
    m_replies = {{Pressed::Ok, QString()},
                 {Pressed::Skip, QString()},
                 {Pressed::Ok, pathIn(other.path(), QStringLiteral("Renamed"))}};
    m_doc->CommonExport();
    ASSERT_EQ(m_offers.size(), 3u);
    EXPECT_EQ(m_offers[0].form, QStringLiteral("Invoices"));
    EXPECT_EQ(m_offers[0].path, pathIn(m_folder.path(), kInvoiceFile));
    EXPECT_EQ(m_offers[0].buttons,
              (QStringList{QStringLiteral("cmdOK"), QStringLiteral("CmdOKAll"), QStringLiteral("CmdSkip"),
                           QStringLiteral("CmdCancel")}));
    // A form without a form index is named by its DXCode.
    EXPECT_EQ(m_offers[2].path, pathIn(m_folder.path(), kPlainFile));
    EXPECT_EQ(filesIn(m_folder.path()), QStringList{kInvoiceFile});
    EXPECT_EQ(filesIn(other.path()), QStringList{QStringLiteral("Renamed.qfm")});
    EXPECT_EQ(m_messages, QStringList{finished()});
    // The folder answered last is offered next time.
    EXPECT_EQ(fx::defaultFolder(*m_doc), other.path());

    // The text is the writer's for the whole row; the reference carries the
    // form index of the form it names.
    const QString invoice = fileText(pathIn(m_folder.path(), kInvoiceFile));
    EXPECT_TRUE(invoice.startsWith(QLatin1String("Function ExportForm() As Boolean\r\n")));
    EXPECT_TRUE(invoice.contains(QLatin1String("\t\t.Field(\"QELIndex\") = \"XINV\"\r\n")));
    EXPECT_TRUE(invoice.contains(QLatin1String("\t.Field(\"Width\") = 9000\r\n")));
    m_replies = {{Pressed::Ok, QString()}};
    choose({m_orderId});
    m_doc->CommonExport();
    EXPECT_TRUE(fileText(pathIn(other.path(), kOrderFile)).contains(QLatin1String("SA.Add \"\t.IDLinkForm = \"\"XINV\"\"\"")));
}

TEST_P(FormExportTest, OkAllWritesTheRestIntoTheSameFolderWithoutAsking)
{
    choose({m_invoiceId, m_orderId, m_plainId});
    QTemporaryDir other;
    m_replies = {{Pressed::OkAll, pathIn(other.path(), kInvoiceFile)}};
    m_doc->CommonExport();
    EXPECT_EQ(m_offers.size(), 1u);
    EXPECT_EQ(filesIn(other.path()), (QStringList{kInvoiceFile, kOrderFile, kPlainFile}));
    EXPECT_TRUE(filesIn(m_folder.path()).isEmpty());
    EXPECT_EQ(m_messages, QStringList{finished()});
}

TEST_P(FormExportTest, CancelEndsTheRunWithoutTheFinalMessage)
{
    for (Pressed cancel : {Pressed::Cancel, Pressed::None}) {
        QTemporaryDir folder;
        m_doc->WriteUserOption(QString::fromLatin1(fx::kFolderOption), QString(), Variant(folder.path()));
        choose({m_invoiceId, m_orderId, m_plainId});
        m_offers.clear();
        m_messages.clear();
        m_replies = {{Pressed::Ok, QString()}, {Pressed::Cancel, QString()}};
        if (cancel == Pressed::None) {
            // The close box: the dialog ends without a button.
            fx::ui().show = [this](SaveAsDialog& d) {
                m_offers.push_back({});
                if (m_offers.size() == 1)
                    d.okButton()->click();
                else
                    d.reject();
            };
        }
        m_doc->CommonExport();
        EXPECT_EQ(m_offers.size(), 2u);
        EXPECT_EQ(filesIn(folder.path()), QStringList{kInvoiceFile});
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'|').toStdString();
    }
}

TEST_P(FormExportTest, PathsSuffixesAndOverwriting)
{
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"NoSuffix", "NoSuffix.qfm"},
        {"Upper.QFM", "Upper.QFM"},
        {"sub/deeper/Made.qfm", "sub/deeper/Made.qfm"},
    };
    for (const auto& c : cases) {
        choose({m_invoiceId});
        m_replies = {{Pressed::Ok, pathIn(m_folder.path(), QString::fromUtf8(c.typed))}};
        m_doc->CommonExport();
        EXPECT_TRUE(QFile::exists(pathIn(m_folder.path(), QString::fromUtf8(c.written)))) << c.typed;
    }
    // An existing file: No keeps it, Yes replaces it.
    const QString path = pathIn(m_folder.path(), QStringLiteral("NoSuffix.qfm"));
    for (bool yes : {false, true}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        m_yes = yes;
        m_messages.clear();
        choose({m_invoiceId});
        m_replies = {{Pressed::Ok, path}};
        m_doc->CommonExport();
        ASSERT_EQ(m_messages.size(), 2);
        EXPECT_EQ(m_messages[0], UIStrings::GetUIString(fx::textid::Overwrite,
                                                        {Variant(QLatin1Char('"') + path + QLatin1Char('"'))}));
        EXPECT_EQ(fileText(path) == QLatin1String("old"), !yes);
    }
    // A folder that cannot be made: the message, nothing written.
    m_messages.clear();
    choose({m_invoiceId});
    m_replies = {{Pressed::Ok, pathIn(path, QStringLiteral("inside-a-file.qfm"))}};
    m_doc->CommonExport();
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_TRUE(m_messages[0].startsWith(UIStrings::GetUIString(fx::textid::ErrorSaving))) << m_messages[0].toStdString();
}

TEST_P(FormExportTest, FormsWithoutIndexAndDXCodeAreSkippedWithAMessage)
{
    const int32_t bare = addForm("Bare~Form", QString(), QString(), "GRArticle", QString());
    // A form index alone is enough.
    const int32_t indexOnly = addForm("Indexed", "XIDX", QString(), "GRArticle", QString());
    m_list = SDObject::create();
    m_list->Init(QStringLiteral("QELForms"), m_admin->Server(), 1);
    m_list->Load(QStringLiteral("ID"), QString(), true);
    m_doc->setDataOB(m_list);
    choose({bare, m_invoiceId, indexOnly});
    m_replies = {{Pressed::Ok, QString()}, {Pressed::Ok, QString()}};
    m_doc->CommonExport();
    EXPECT_EQ(m_offers.size(), 2u);
    EXPECT_EQ(filesIn(m_folder.path()), (QStringList{QStringLiteral("Indexed~XIDX~GRArticle.qfm"), kInvoiceFile}));
    EXPECT_EQ(m_messages, (QStringList{UIStrings::GetUIString(fx::textid::NoDXCode, {Variant("Bare~Form")}), finished()}));
}

TEST_P(FormExportTest, OnlyListsOfFormsExportAndOnlyWithARecord)
{
    // No selection and no record: nothing at all.
    m_doc->prnSelBookmarks.reset();
    m_doc->prnBookmark = Variant::null();
    m_doc->CommonExport();
    EXPECT_TRUE(m_offers.empty());
    EXPECT_TRUE(m_messages.isEmpty());
    // The current record alone.
    m_doc->prnBookmark = bookmarkOf(m_orderId);
    m_replies = {{Pressed::Ok, QString()}};
    m_doc->CommonExport();
    ASSERT_EQ(m_offers.size(), 1u);
    EXPECT_EQ(m_offers[0].buttons, (QStringList{QStringLiteral("cmdOK"), QStringLiteral("CmdCancel")}));
    EXPECT_EQ(filesIn(m_folder.path()), QStringList{kOrderFile});
    // Another type: nothing.
    SDObjectPtr reports = SDObject::create();
    reports->Init(QStringLiteral("GRReport"), m_admin->Server(), 1);
    reports->Load(QStringLiteral("ID"), QString(), true);
    m_doc->setDataOB(reports);
    m_doc->prnBookmark = reports->Data()->RecordCount() > 0 ? reports->Data()->Bookmark() : Variant::null();
    m_doc->CommonExport();
    EXPECT_EQ(m_offers.size(), 1u);
}

QEL_DATA_BACKENDS(FormExportTest);

// The dialog as the user sees it, run modally: OK All with the first form.
class FormExportModal : public FormExportTest {};

TEST_P(FormExportModal, TheRealDialog)
{
    fx::ui().show = nullptr;
    choose({m_invoiceId, m_orderId});
    outputtest::whileShown([&] { m_doc->CommonExport(); },
                           [&](QWidget& w) {
                               auto* d = qobject_cast<SaveAsDialog*>(&w);
                               ASSERT_TRUE(d);
                               EXPECT_EQ(d->windowTitle(), UIStrings::GetUIString(508));
                               QTest::mouseClick(d->okAllButton(), Qt::LeftButton);
                           });
    EXPECT_EQ(filesIn(m_folder.path()), (QStringList{kInvoiceFile, kOrderFile}));
}

QEL_DATA_BACKENDS(FormExportModal);

}  // namespace
