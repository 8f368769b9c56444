// Which form a link opens (resolveLinkForm) on a real database, and the main
// window's CreateLinkForm around the window maker.
#include "client/shell/forms/linkform.h"
#include "client/shell/mainwin/mainwindow.h"

#include "../data/servfunc_fixture.h"
#include "client/data/datahooks.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/document/document.h"
#include "client/shell/mainwin/status.h"
#include "components/layout/linkinfo.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

using namespace qel;
using layout::LinkInfo;

namespace {

// Runs link resolution against a real database with a host whose answers the test controls.
// Sessions::publish makes the fixture's admin session available to the code under test, readable
// switches the access right, and message texts are collected in asked instead of being shown.
class LinkFormTest : public sftest::ServFuncTest {
protected:
    void SetUp() override
    {
        ServFuncTest::SetUp();
        // A skipped or failed base setup leaves no session to rely on, so nothing is published.
        if (IsSkipped() || HasFatalFailure())
            return;
        languageBefore = UIStrings::UILanguage();
        UIStrings::setUILanguage(lang::English);
        serverId = Sessions::publish(m_admin);
        host.rights = [this](const QString& type, int16_t) {
            typesAsked << type;
            // The test uses 2 for a type the user may read and 0 for one that is refused.
            return readable ? 2 : 0;
        };
        // The brackets make it visible in a message that the name came through this callback and
        // is not the bare type.
        host.typeName = [](const QString& type, int16_t) -> QString { return QStringLiteral("<") + type + QLatin1Char('>'); };
        host.msgBox = [this](const QString& prompt, int32_t) {
            asked << prompt;
            return 1;
        };
    }
    void TearDown() override
    {
        Sessions::clear();
        UIStrings::setUILanguage(languageBefore);
        ServFuncTest::TearDown();
    }
    // Adds a row to QELForms and returns its id. A form can then be asked for by that id or by its
    // index, and kind may combine several form kinds.
    int32_t form(const char* name, const char* index, const char* type, int32_t kind)
    {
        return insert(QStringLiteral("QELForms"),
                      {{"Name", Variant(QString::fromLatin1(name))}, {"QELIndex", Variant(QString::fromLatin1(index))},
                       {"QelID", Variant(QString::fromLatin1(type))}, {"Type", Variant::fromLong(kind)}});
    }
    // The form id is text because it carries either a number or an index such as UORD; a kind of 0
    // leaves the choice to the form.
    LinkFormRequest request(const QString& formId, int32_t kind = 0) const
    {
        LinkFormRequest r;
        r.formId = formId;
        r.kind = kind;
        return r;
    }

    int languageBefore = 0;
    int16_t serverId = 0;
    FormOpener::Host host;
    bool readable = true;
    QStringList typesAsked;
    QStringList asked;
};

// A form by id or index in the kind the caller asks for, the caller's
// filter joined with the link's; a missing form and a form the user may not
// read show their texts and open nothing.
TEST_P(LinkFormTest, FormKindFilterAndRefusals)
{
    const int32_t list = form("Articles", "UART", "GRArticle", doc::formkind::List);
    const int32_t doc2 = form("Invoice", "UINV", "SDInvoice", doc::formkind::Document);
    const int32_t multi = form("Order", "UORD", "SDOrder", doc::formkind::MultiSheet);
    struct Case {
        QString formId;
        int32_t asked;
        int32_t expectedKind;
    };
    using namespace doc::formkind;
    // The four cases cover how the kind is chosen. A kind both asked for and offered is used, so
    // Document | MultiSheet on a MultiSheet form gives MultiSheet. With nothing in common the
    // caller's wish stands, so a List form asked for as Document opens as Document. With 0 asked,
    // the form's own kind counts.
    for (const Case& c : std::vector<Case>{{QString::number(doc2), Document, Document},
                                           {QStringLiteral("UORD"), Document | MultiSheet, MultiSheet},
                                           {QString::number(list), Document, Document},
                                           {QString::number(multi), 0, MultiSheet}}) {
        LinkFormRequest r = request(c.formId, c.asked);
        const std::optional<FormRequest> got = resolveLinkForm(r, host);
        ASSERT_TRUE(got) << c.formId.toStdString();
        EXPECT_EQ(got->how, c.expectedKind) << c.formId.toStdString();
        EXPECT_FALSE(r.formIdChanged);
    }
    EXPECT_TRUE(asked.isEmpty());

    auto link = LinkInfo::make();
    link->setFormIndex(QStringLiteral("UART"));
    link->setSlot(LinkInfo::LinkFilter, Variant(QStringLiteral("Code LIKE 'A*'")));
    // The request names no form itself, so the form is found through the index in the link.
    LinkFormRequest r = request(QString());
    r.linkInfo = link;
    r.filter = QStringLiteral("Price > 0");
    const std::optional<FormRequest> got = resolveLinkForm(r, host);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->formId, list);
    EXPECT_EQ(got->objectType, QStringLiteral("GRArticle"));
    // Each part is put in brackets before the two are joined, so an "or" inside one of them could
    // not change the meaning of the other.
    EXPECT_EQ(got->filter, QStringLiteral("(Price > 0) and (Code LIKE 'A*')"));
    // The caller's link is not changed by the resolution.
    EXPECT_EQ(link->formId(), 0);

    // The quotes belong to the index that is looked up, so no form matches and message 615 is the
    // one result.
    LinkFormRequest missing = request(QStringLiteral("NOSUCH' OR '1'='1"));
    EXPECT_FALSE(resolveLinkForm(missing, host));
    EXPECT_EQ(asked, QStringList{UIStrings::GetUIString(615)});

    asked.clear();
    // From here on the rights callback answers 0, so a form that exists and opened above is
    // refused with message 628, which names its type.
    readable = false;
    LinkFormRequest refused = request(QString::number(doc2));
    EXPECT_FALSE(resolveLinkForm(refused, host));
    EXPECT_EQ(asked, QStringList{UIStrings::GetUIString(628, QStringList{QStringLiteral("<SDInvoice>")})});
}

// A link's shortcut decides the form and kind, unless the record's document
// form is wanted; a pending form of the caller's link is taken once.
TEST_P(LinkFormTest, ShortcutAndPendingForm)
{
    const int32_t list = form("Invoices", "UINVL", "SDInvoice", doc::formkind::List);
    const int32_t sheet = form("Invoice", "UINV", "SDInvoice", doc::formkind::Document | doc::formkind::List);
    const int32_t shortcut = insert(QStringLiteral("QELShortcut"), {{"Name", Variant(QStringLiteral("Invoices"))},
                                                                    {"IDQELForms", Variant::fromLong(list)},
                                                                    {"Type", Variant::fromLong(doc::formkind::List)}});
    auto link = LinkInfo::make();
    // The link names no form, just the shortcut, so form, kind and shortcut id in the result all
    // come from the shortcut's row.
    link->setSlot(LinkInfo::ShortcutID, Variant(int(shortcut)));
    LinkFormRequest r = request(QString());
    r.linkInfo = link;
    std::optional<FormRequest> got = resolveLinkForm(r, host);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->formId, list);
    EXPECT_EQ(got->shortcutId, shortcut);
    EXPECT_EQ(got->how, doc::formkind::List);

    // The link now carries both the shortcut and a form. Because asDocument is set, the form wins:
    // the sheet opens as Document and the result has shortcut id 0.
    link->setFormId(sheet);
    r = request(QString(), doc::formkind::Document);
    r.linkInfo = link;
    r.asDocument = true;
    got = resolveLinkForm(r, host);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->formId, sheet);
    EXPECT_EQ(got->shortcutId, 0);
    EXPECT_EQ(got->how, doc::formkind::Document);

    // Both the request and the link name the list, but the pending form goes before them and the
    // sheet opens. The caller learns of the change through formIdChanged, and the slot is set back
    // to 0 so that the next use of the link does not take it again.
    auto pending = LinkInfo::make();
    pending->setFormId(list);
    pending->setSlot(LinkInfo::PendingFormID, Variant(int(sheet)));
    r = request(QString::number(list), doc::formkind::Document);
    r.linkInfo = pending;
    got = resolveLinkForm(r, host);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->formId, sheet);
    EXPECT_TRUE(r.formIdChanged);
    EXPECT_EQ(pending->number(LinkInfo::PendingFormID), 0);
}

// The register of all documents opened for one record: the record's own
// document form instead, and the caller learns that the form changed.
TEST_P(LinkFormTest, AllDocumentsListOpensTheRecordsDocumentForm)
{
    form("All documents", "UALL", "GDocument", doc::formkind::List);
    const int32_t invoiceForm = form("Sales invoice", "QELSDInvoice", "SDInvoice", doc::formkind::Document);
    // The record's DocName and RefType both name SDInvoice, which is what leads from the general
    // register to the invoice form above.
    const int32_t record = insert(QStringLiteral("GDocument"), {{"DocName", Variant(QStringLiteral("SDInvoice"))},
                                                                {"RefType", Variant(QStringLiteral("SDInvoice"))}});
    LinkFormRequest r = request(QStringLiteral("UALL"));
    r.asDocument = true;
    // The record id makes the difference here: the second request below is the same but for it,
    // and gets the register.
    r.dataId = record;
    const std::optional<FormRequest> got = resolveLinkForm(r, host);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->formId, invoiceForm);
    EXPECT_EQ(got->objectType, QStringLiteral("SDInvoice"));
    EXPECT_TRUE(r.formIdChanged);
    // Without the record the list itself opens.
    LinkFormRequest plain = request(QStringLiteral("UALL"));
    plain.asDocument = true;
    const std::optional<FormRequest> list = resolveLinkForm(plain, host);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->objectType, QStringLiteral("GDocument"));
    EXPECT_FALSE(plain.formIdChanged);
}

// While the main window lets a new link window settle, a close request is
// refused; the maker gets the resolved form.
TEST_P(LinkFormTest, TheMainWindowRefusesToCloseWhileALinkWindowSettles)
{
    const int32_t doc2 = form("Invoice", "UINV", "SDInvoice", doc::formkind::Document);
    // The host keeps a plain pointer to the settings, so they are created outside the block and
    // outlive the main window; their file is removed at the end.
    auto settings = std::make_unique<QELSettings>(QStringLiteral("QEL link ") + QUuid::createUuid().toString(QUuid::Id128));
    QELMDIMain::Host mainHost;
    mainHost.settings = settings.get();
    mainHost.formHost = host;
    int closeQuestions = 0;
    // Counts the questions asked on closing. The count has to stay 0, which shows that the close
    // is turned down before the user is asked anything.
    mainHost.msgBox = [&](const QString&, int32_t, const QString&) {
        ++closeQuestions;
        return 6;
    };
    // A fixed area keeps the window's placement independent of the screen the test runs on.
    mainHost.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
    {
        QELMDIMain main(QStringLiteral("admin"), QStringLiteral("Main database"), MenuConditions{}, mainHost);
        main.show();
        std::vector<int32_t> made;
        LinkFormRequest r = request(QString::number(doc2), doc::formkind::Document);
        IQELForm* window = main.CreateLinkForm(r, [&](const FormRequest& f, LinkFormRequest&) -> IQELForm* {
            made.push_back(f.formId);
            // The close request is queued rather than made directly, so it arrives after the maker
            // has returned, while CreateLinkForm is still letting events through. Tying the timer
            // to main drops the request if the window is destroyed first.
            QTimer::singleShot(0, &main, [&main] { main.close(); });
            return nullptr;
        });
        // The maker returned no window, and CreateLinkForm passes that on; the form it was called
        // with is still recorded in made.
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(made, std::vector<int32_t>{doc2});
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(closeQuestions, 0);
    }
    QFile::remove(settings->fileName());
}

// A window the factory below makes: it keeps the request it was opened for.
class RecordedWindow : public FormWindow {
public:
    QWidget* widget() override { return m_widget; }
    // Reports success without reading any data, so the main window treats the form as opened.
    bool load(const FormRequest&, const QString&, const QString&) override { return true; }

private:
    QWidget* m_widget = new QWidget;
};

// Stands in for the real window maker and keeps a copy of each request. The number of requests is
// therefore the number of windows the main window asked for, which is how the test tells a new
// window from one brought forward.
class RecordingFactory : public FormWindowFactory {
public:
    std::unique_ptr<FormWindow> create(WindowClass, const FormRequest& request) override
    {
        requests.push_back(request);
        return std::make_unique<RecordedWindow>();
    }
    std::vector<FormRequest> requests;
};

// A link-bar shortcut opens by its id in the first database: the form, kind
// and caption of its descriptor; an id that names no shortcut opens nothing.
TEST_P(LinkFormTest, TheMainWindowOpensAShortcutByItsId)
{
    const int32_t sheet = form("Invoice", "UINV", "SDInvoice", doc::formkind::Document);
    const int32_t shortcut = insert(QStringLiteral("QELShortcut"), {{"Name", Variant(QStringLiteral("My invoices"))},
                                                                    {"IDQELForms", Variant::fromLong(sheet)},
                                                                    {"Type", Variant::fromLong(doc::formkind::Document)}});
    auto settings = std::make_unique<QELSettings>(QStringLiteral("QEL shortcut ") + QUuid::createUuid().toString(QUuid::Id128));
    RecordingFactory factory;
    QELMDIMain::Host mainHost;
    mainHost.settings = settings.get();
    mainHost.session = m_admin;
    mainHost.formHost = host;
    mainHost.formWindows = &factory;
    mainHost.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
    // The document model's descriptors of shortcut rows.
    const auto hookBefore = dataHooks().formInfoFromRow;
    installDocumentModel();
    {
        QELMDIMain main(QStringLiteral("admin"), QStringLiteral("Main database"), MenuConditions{}, mainHost);
        // No row has this id, so the result is null. The request count of 1 checked further down
        // also shows that this call did not reach the factory.
        EXPECT_EQ(main.ShowShortcut(shortcut + 1000), nullptr);
        EXPECT_TRUE(main.ShowShortcut(shortcut));
        ASSERT_EQ(factory.requests.size(), 1u);
        EXPECT_EQ(factory.requests[0].formId, sheet);
        EXPECT_EQ(factory.requests[0].shortcutId, shortcut);
        EXPECT_EQ(factory.requests[0].how, doc::formkind::Document);
        EXPECT_EQ(factory.requests[0].objectType, QStringLiteral("SDInvoice"));
        // Open already: it comes forward, no second window.
        EXPECT_TRUE(main.ShowShortcut(shortcut));
        EXPECT_EQ(factory.requests.size(), 1u);
        // Waiting states must be balanced after all three calls, the one that found nothing
        // included.
        EXPECT_EQ(QELStatus::instance().waitCount(), 0);
    }
    dataHooks().formInfoFromRow = hookBefore;
    QFile::remove(settings->fileName());
}

// The tests above are parameterized and run once for each database backend named by this macro.
QEL_SERVFUNC_BACKENDS(LinkFormTest);

}  // namespace
