// Saving form definitions from the main window ("cmdToolsSaveForm",
// "cmdToolsSaveFormAs"): what is written into which row, under which rights,
// and what is never written. The active data window is a fake behind the
// document interface; the forms are rows of a real database, written by a
// user with the screen-design privilege (not an administrator, so the
// system-form rule of the server applies).
#include "client/shell/forms/formsave.h"
#include "client/shell/mainwin/mainwindow.h"

#include "../data/servfunc_fixture.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QUuid>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

using namespace qel;

namespace {

const QString kStoredLayout = QStringLiteral("' stored layout\nSub Main\nEnd Sub");
const QString kRegenerated = QStringLiteral("\n' regenerated");

// A data window as the main window sees it: its document object and the
// sub-commands it answers.
class FakeDataWindow : public QWidget, public IQELDoc {
public:
    explicit FakeDataWindow(DocObjectPtr d) : doc(std::move(d)) { doc->ISDObject = IQELDoc::ref(); }
    DocObjectPtr DocOB() override { return doc; }
    bool Execute(const QString& command, Variant& param) override
    {
        commands << command;
        if (command == QLatin1String("GenLayoutScript")) {
            if (!givesLayout)
                return false;
            param = Variant(param.toText() + kRegenerated);
            return true;
        }
        if (command == QLatin1String("setLanguage"))
            languages.push_back(param.toLongOr(0));
        return false;
    }
    DocObjectPtr doc;
    QStringList commands;
    std::vector<int32_t> languages;
    bool givesLayout = true;
};

class FormSaveTest : public sftest::ServFuncTest {
protected:
    void SetUp() override
    {
        ServFuncTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        languageBefore = UIStrings::UILanguage();
        UIStrings::setUILanguage(lang::English);
        QELCommands::instance().Clear();
        // Logins are shared by the databases of a server: each test its own.
        user = QStringLiteral("fd") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        const int32_t userId = addUser(m_admin, user, QStringLiteral("Design-pw1"));
        connect()->updateRow(QStringLiteral("QELUser"), userId, {QStringLiteral("Granted")}, {Variant::fromLong(1)});
        session = logon(m_db, user, QStringLiteral("Design-pw1"));
        ASSERT_FALSE(HasFatalFailure());
        serverId = Sessions::publish(session);
        formId = addForm("Invoices", "UINV");
        otherFormId = addForm("Orders", "UORD");
        doc = QELDocObject::create();
        doc->LOID = formId;
        doc->setServerID(serverId);
        doc->setScriptOB(doc);
        window = std::make_unique<FakeDataWindow>(doc);

        host.msgBox = [this](const QString& prompt, int32_t style, const QString&) {
            asked << prompt;
            styles.push_back(style);
            return boxAnswer;
        };
        host.toolRights = [this] { return toolRights; };
        host.saveDialog = [this](SaveFormDialog& d) -> std::optional<std::pair<QString, bool>> {
            ++dialogs;
            proposed = d.nameBox()->text();
            shortcutOffered = !d.shortcutBox()->isHidden();
            if (typed.empty())
                return std::nullopt;
            const QString name = typed.front();
            typed.erase(typed.begin());
            return std::make_pair(name, withShortcut);
        };
    }
    void TearDown() override
    {
        window.reset();
        doc.reset();
        Sessions::clear();
        QELCommands::instance().Clear();
        UIStrings::setUILanguage(languageBefore);
        ServFuncTest::TearDown();
    }

    int32_t addForm(const char* name, const char* index)
    {
        return insert(QStringLiteral("QELForms"),
                      {{"Name", Variant(QString::fromLatin1(name))}, {"Code", Variant(QString::fromLatin1(name))},
                       {"QELIndex", Variant(QString::fromLatin1(index))}, {"QelID", Variant(QStringLiteral("SDInvoice"))},
                       {"Type", Variant::fromLong(doc::formkind::Report)}, {"Layout", Variant(kStoredLayout)},
                       {"Script", Variant(QStringLiteral("Sub Form_Load\nEnd Sub"))}});
    }
    QString column(const char* name, int32_t id) const
    {
        return const_cast<FormSaveTest*>(this)->rawText(
            QStringLiteral("SELECT %1 FROM QELForms WHERE ID = %2").arg(QLatin1String(name)).arg(id));
    }
    // Every column the commands may write, of one row.
    QString rowText(int32_t id) const
    {
        QStringList values;
        for (const char* c : {"Name", "Code", "QELIndex", "Layout", "Comments", "xLeft", "xTop", "Width", "Height"})
            values << column(c, id);
        return values.join(QLatin1Char('|'));
    }
    formsave::SaveSource source(bool maximized = false) const
    {
        return {window.get(), QRect(10, 20, 300, 200), maximized, doc::formkind::Document};
    }
    QString text(int id) const { return UIStrings::GetUIString(id); }

    int languageBefore = 0;
    QString user;
    DataGlobalsPtr session;
    int16_t serverId = 0;
    int32_t formId = 0;
    int32_t otherFormId = 0;
    DocObjectPtr doc;
    std::unique_ptr<FakeDataWindow> window;
    formsave::Host host;
    int32_t toolRights = doc::toolright::SaveForms;
    QStringList asked;
    std::vector<int32_t> styles;
    int32_t boxAnswer = answer::Yes;
    int dialogs = 0;
    QString proposed;
    bool shortcutOffered = false;
    std::vector<QString> typed;
    bool withShortcut = false;
};

// The place is stored in twips; the layout text only when the user changed
// the layout, and then the window's regeneration of the stored text.
TEST_P(FormSaveTest, SavingWritesThePlaceAndOnlyAChangedLayout)
{
    ASSERT_TRUE(formsave::saveForm(source(), host));
    EXPECT_EQ(column("Layout", formId), kStoredLayout);
    EXPECT_FALSE(window->commands.contains(QStringLiteral("GenLayoutScript")));
    EXPECT_EQ(column("xLeft", formId), QStringLiteral("150"));
    EXPECT_EQ(column("xTop", formId), QStringLiteral("300"));
    EXPECT_EQ(column("Width", formId), QStringLiteral("4500"));
    EXPECT_EQ(column("Height", formId), QStringLiteral("3000"));

    doc->isLayoutChanged = true;
    ASSERT_TRUE(formsave::saveForm(source(true), host));
    EXPECT_EQ(column("Layout", formId), kStoredLayout + kRegenerated);
    EXPECT_FALSE(doc->isLayoutChanged);
    // A maximised window: the far corner, negative.
    EXPECT_EQ(column("Width", formId), QStringLiteral("-4650"));
    EXPECT_EQ(column("Height", formId), QStringLiteral("-3300"));
    EXPECT_EQ(column("xLeft", formId), QStringLiteral("0"));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();

    // A window that gives no layout back leaves the stored one.
    const QString before = column("Layout", formId);
    doc->isLayoutChanged = true;
    window->givesLayout = false;
    ASSERT_TRUE(formsave::saveForm(source(), host));
    EXPECT_EQ(column("Layout", formId), before);
}

// Refusals store nothing: no right, a system form while the server does not
// allow system changes, a window whose descriptor names another form.
TEST_P(FormSaveTest, RefusedSavesWriteNothing)
{
    const int32_t systemForm = addForm("System list", "QELSYS1");
    struct Case {
        const char* what;
        int32_t rights;
        int32_t form;
        int32_t descriptorForm;   // 0: no descriptor
        int expectedText;         // 0: none shown
    };
    const std::vector<Case> cases{
        {"no right to save forms", 0, formId, 0, formsave::textid::NoSaveFormRight},
        {"system form", doc::toolright::SaveForms, systemForm, 0, formsave::textid::SystemFormsReadOnly},
        {"descriptor of another form", doc::toolright::SaveForms, formId, otherFormId, 0},
    };
    for (const Case& c : cases) {
        asked.clear();
        toolRights = c.rights;
        doc->LOID = c.form;
        doc->isLayoutChanged = true;
        if (c.descriptorForm) {
            auto info = FormInfo::create();
            info->stored().FormID = c.descriptorForm;
            doc->setFInfo(info);
        } else {
            doc->setFInfo(nullptr);
        }
        const QString before = rowText(c.form);
        const QString otherBefore = rowText(otherFormId);
        EXPECT_FALSE(formsave::saveForm(source(), host)) << c.what;
        EXPECT_EQ(rowText(c.form), before) << c.what;
        EXPECT_EQ(rowText(otherFormId), otherBefore) << c.what;
        EXPECT_EQ(asked, c.expectedText ? QStringList{text(c.expectedText)} : QStringList()) << c.what;
        EXPECT_TRUE(doc->isLayoutChanged) << c.what;
    }
    // The server's consent to system changes lets the system form be saved.
    option(QStringLiteral("Database"), QStringLiteral("EditSystemObjects"), Variant(true));
    toolRights = doc::toolright::SaveForms;
    doc->LOID = systemForm;
    doc->setFInfo(nullptr);
    EXPECT_TRUE(formsave::saveForm(source(), host));
    EXPECT_EQ(column("Layout", systemForm), kStoredLayout + kRegenerated);
}

// The fields' visibility goes into Comments only when the user says so.
TEST_P(FormSaveTest, FieldVisibilityIsSavedOnlyWhenConfirmed)
{
    auto info = FormInfo::create();
    info->stored().FormID = formId;
    info->RTFeatures = SectionTree::create();
    info->RTFeatures->AddText(QStringLiteral("[Fields]\nAmount=0"), false);
    doc->setFInfo(info);
    for (const int32_t reply : {answer::No, answer::Yes}) {
        boxAnswer = reply;
        info->RTFeat_Changed = true;
        asked.clear();
        ASSERT_TRUE(formsave::saveForm(source(), host));
        EXPECT_EQ(asked, QStringList{text(formsave::textid::SaveFieldVisibility)});
        EXPECT_EQ(info->RTFeat_Changed, reply == answer::No);
        EXPECT_EQ(column("Comments", formId).contains(QLatin1String("Amount")), reply == answer::Yes);
    }
    // The descriptor's place follows, in its 16-bit fields.
    EXPECT_EQ(info->stored().Width, 4500);
}

// Save as: a proposed name not yet used as a code, a new row under the
// typed name and index with the copied form's type, object and script, the
// layout as the window shows it; the window's own row stays as it was.
TEST_P(FormSaveTest, SaveAsMakesANewFormUnderTheTypedName)
{
    addForm("Invoices2", "UINV2");
    const QString original = rowText(formId);
    typed = {QStringLiteral("My invoices~UMYINV")};
    ASSERT_TRUE(formsave::saveFormAs(source(), host, nullptr));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(proposed, QStringLiteral("Invoices3"));
    EXPECT_FALSE(shortcutOffered);
    const QString id = rawText(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'UMYINV'"));
    ASSERT_FALSE(id.isEmpty());
    const int32_t copy = id.toInt();
    EXPECT_EQ(column("Name", copy), QStringLiteral("My invoices"));
    EXPECT_EQ(column("Code", copy), QStringLiteral("My invoices"));
    EXPECT_EQ(column("QelID", copy), QStringLiteral("SDInvoice"));
    EXPECT_EQ(column("Type", copy), QString::number(doc::formkind::Report));
    EXPECT_EQ(column("Script", copy), QStringLiteral("Sub Form_Load\nEnd Sub"));
    EXPECT_EQ(column("Layout", copy), kStoredLayout + kRegenerated);
    EXPECT_EQ(column("Width", copy), QStringLiteral("4500"));
    EXPECT_EQ(rowText(formId), original);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();
}

// An existing index is overwritten only after the question; a bad name and a
// cancelled dialog write nothing; without the right no dialog shows.
TEST_P(FormSaveTest, SaveAsAsksBeforeOverwritingAndRefusesBadNames)
{
    const QString orders = rowText(otherFormId);
    struct Case {
        const char* what;
        QString name;
        int32_t reply;
        int32_t rights;
        bool answer;
        QStringList texts;
        int dialogs;
    };
    const QString badName = text(formsave::textid::FormName) + QStringLiteral(" 'Bad~' ")
                            + text(formsave::textid::BadFormName);
    const std::vector<Case> cases{
        {"overwrite declined", QStringLiteral("Orders~UORD"), answer::No, doc::toolright::SaveForms, false,
         {text(formsave::textid::FormExists)}, 1},
        {"name ending in ~", QStringLiteral("Bad~"), answer::Yes, doc::toolright::SaveForms, false, {badName}, 1},
        {"cancelled", QString(), answer::Yes, doc::toolright::SaveForms, true, {}, 1},
        {"no right", QStringLiteral("New~UNEW"), answer::Yes, 0, false, {text(formsave::textid::NoSaveFormRight)}, 0},
    };
    for (const Case& c : cases) {
        asked.clear();
        dialogs = 0;
        boxAnswer = c.reply;
        toolRights = c.rights;
        typed.clear();
        if (!c.name.isEmpty())
            typed.push_back(c.name);
        EXPECT_EQ(formsave::saveFormAs(source(), host, nullptr), c.answer) << c.what;
        EXPECT_EQ(asked, c.texts) << c.what;
        EXPECT_EQ(dialogs, c.dialogs) << c.what;
        EXPECT_EQ(rowText(otherFormId), orders) << c.what;
        EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELForms")), QStringLiteral("2")) << c.what;
    }
    // Confirmed: the existing row takes the copy.
    boxAnswer = answer::Yes;
    toolRights = doc::toolright::SaveForms;
    typed = {QStringLiteral("Orders~UORD")};
    EXPECT_TRUE(formsave::saveFormAs(source(), host, nullptr));
    EXPECT_EQ(column("Layout", otherFormId), kStoredLayout + kRegenerated);
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELForms")), QStringLiteral("2"));
}

// A window opened from a shortcut may add a shortcut to the copy, in the
// same folder, of the kind the window shows.
TEST_P(FormSaveTest, SaveAsAddsAShortcutBesideTheWindowsOwn)
{
    const int32_t folder = insert(QStringLiteral("QELTree"), {{"Name", Variant(QStringLiteral("Sales"))}});
    const int32_t shortcut = insert(QStringLiteral("QELShortcut"),
                                    {{"Name", Variant(QStringLiteral("Invoices"))}, {"IDQELTree", Variant::fromLong(folder)},
                                     {"IDQELForms", Variant::fromLong(formId)}, {"Type", Variant::fromLong(2)}});
    doc->ShortCutID = shortcut;
    typed = {QStringLiteral("Big invoices~UBIG")};
    withShortcut = true;
    ASSERT_TRUE(formsave::saveFormAs(source(), host, nullptr));
    EXPECT_TRUE(shortcutOffered);
    const QString copy = rawText(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'UBIG'"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDQELTree FROM QELShortcut WHERE IDQELForms = ") + copy),
              QString::number(folder));
    // A document window showing a report form makes a report shortcut.
    EXPECT_EQ(rawText(QStringLiteral("SELECT Type FROM QELShortcut WHERE IDQELForms = ") + copy),
              QString::number(doc::formkind::Report));
    EXPECT_EQ(rawText(QStringLiteral("SELECT Name FROM QELShortcut WHERE IDQELForms = ") + copy),
              QStringLiteral("Big invoices"));
}

// The main window saves the form of its active data window; with no data
// window active (the navigator, a plain window) nothing is written.
TEST_P(FormSaveTest, TheMainWindowSavesItsActiveDataWindowsForm)
{
    auto settings = std::make_unique<QELSettings>(QStringLiteral("QEL form save ") + QUuid::createUuid().toString(QUuid::Id128));
    settings->setUser(user);
    QELMDIMain::Host mainHost;
    mainHost.settings = settings.get();
    mainHost.session = session;
    mainHost.msgBox = host.msgBox;
    mainHost.formSave = host;
    mainHost.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
    {
        QELMDIMain main(user, session->DispName(), MenuConditions{}, mainHost);
        main.show();
        // The data windows enable it for a user with the right.
        QELCommands::instance().Enable(QStringLiteral("cmdToolsSaveForm"), true);
        QMdiSubWindow* plain = main.mdiArea()->addSubWindow(new QWidget);
        plain->show();
        main.mdiArea()->setActiveSubWindow(plain);
        doc->isLayoutChanged = true;
        EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdToolsSaveForm")));
        EXPECT_EQ(column("Layout", formId), kStoredLayout);

        QMdiSubWindow* frame = main.mdiArea()->addSubWindow(window.release());
        frame->setGeometry(40, 30, 400, 300);
        frame->show();
        main.mdiArea()->setActiveSubWindow(frame);
        EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdToolsSaveForm")));
        EXPECT_EQ(column("Layout", formId), kStoredLayout + kRegenerated);
        EXPECT_EQ(column("xLeft", formId), QStringLiteral("600"));
        EXPECT_EQ(column("Width", formId), QStringLiteral("6000"));
    }
    QFile::remove(settings->fileName());
}

QEL_SERVFUNC_BACKENDS(FormSaveTest);

// ---------------------------------------------------------------- rules without a database

TEST(FormSaveRules, NamesAndKinds)
{
    std::set<QString> codes{QStringLiteral("Invoices2"), QStringLiteral("UX3")};
    const auto taken = [&](const QString& c) { return codes.count(c) > 0; };
    EXPECT_EQ(formsave::proposedName(QStringLiteral("Invoices"), taken), QStringLiteral("Invoices3"));
    EXPECT_EQ(formsave::proposedName(QStringLiteral("Orders"), taken), QStringLiteral("Orders2"));
    // A caption with "~": its index part is what must be free.
    EXPECT_EQ(formsave::proposedName(QStringLiteral("List~UX"), taken), QStringLiteral("List~UX2"));

    struct Split {
        const char* typed;
        const char* name;
        const char* index;   // nullptr: none
        bool valid;
    };
    for (const Split& s : std::vector<Split>{{"Plain", "Plain", nullptr, true},
                                             {"Name~IDX", "Name", "IDX", true},
                                             {"Name~", "Name", "", false},
                                             {"", "", nullptr, false}}) {
        const formsave::NameParts parts = formsave::splitName(QString::fromLatin1(s.typed));
        EXPECT_EQ(parts.name, QString::fromLatin1(s.name)) << s.typed;
        EXPECT_EQ(parts.index.has_value(), s.index != nullptr) << s.typed;
        if (s.index) {
            EXPECT_EQ(*parts.index, QString::fromLatin1(s.index)) << s.typed;
        }
        EXPECT_EQ(formsave::validName(QString::fromLatin1(s.typed)), s.valid) << s.typed;
    }

    struct Kind {
        int32_t window;
        int32_t formType;
        int32_t expected;
    };
    using namespace doc::formkind;
    for (const Kind& k : std::vector<Kind>{{List, Document, List}, {MultiSheet, Document, MultiSheet},
                                           {Document, Report, Report}, {Report, Document, Document},
                                           {Information, List, Document}, {0, MultiSheet, MultiSheet}})
        EXPECT_EQ(formsave::shortcutKind(k.window, k.formType), k.expected) << k.window << " " << k.formType;
}

// Wide screens: the 16-bit descriptor fields are held at their limits
// instead of wrapping round; the table keeps the whole value.
TEST(FormSaveRules, TwipsNeverWrapRound)
{
    const formsave::TwipsPlace wide = formsave::twipsPlace(QRect(100, 0, 3800, 2100), false);
    EXPECT_EQ(wide.width, 57000);
    EXPECT_EQ(formsave::descriptorTwips(wide.width), 32767);
    const formsave::TwipsPlace maximised = formsave::twipsPlace(QRect(0, 0, 3840, 2160), true);
    EXPECT_EQ(maximised.width, -57600);
    EXPECT_EQ(formsave::descriptorTwips(maximised.width), -32767);
    EXPECT_EQ(formsave::descriptorTwips(4500), 4500);
}

}  // namespace
