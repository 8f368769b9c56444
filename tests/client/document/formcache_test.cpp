// The form cache of a window: keys, reuse of a cached window, creation
// through the main window, the re-entry guards, closing, freeing
// resources; the opened-form record; the property handler.
#include "doc_fixture.h"

#include "client/document/prophandler.h"
#include "components/dataserver/server/params.h"
#include "components/layout/linkinfo.h"
#include "shared/actionlog.h"

namespace {

using namespace qel;
using doctest::DocDbTest;
using doctest::DocTest;
using doctest::FakeForm;

// Swaps the hook that creates link windows for one that records each request and hands back a fake
// window, so the form cache runs without a main window. Tests call show() or ShowLinkByInfo, then
// compare the returned suffix, the recorded requests, each fake's shows and unloads, and the
// cache's count. The hook lambda reads failCreate and onCreate on each call, so a test can change
// them between two requests.
class FormCacheTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        ActionLog::clear();
        documentHooks().createLinkForm = [this](LinkFormRequest& r) -> IQELForm* {
            // Copied before onCreate runs, so the list keeps what the cache asked for even when a
            // test changes r afterwards.
            requests.push_back(r);
            if (failCreate)
                return nullptr;
            forms.push_back(std::make_unique<FakeForm>());
            // The form is already in the vector, so the captions count from 1; the first is "Form
            // 1", which the action log checks rely on.
            forms.back()->window.setCaption(QStringLiteral("Form %1").arg(forms.size()));
            // r is the cache's own request, passed by reference: a change made here reaches the
            // cache once the hook returns.
            if (onCreate)
                onCreate(r);
            // The cache gets a plain pointer while the fixture keeps ownership, so clearing the
            // vector destroys windows that the cache still has entries for.
            return forms.back().get();
        };
    }

    // Fixes the data id at 5, the filter at A=1 and the order at Code, so tests vary just the form
    // id, kind and suffix. An empty result means that no window was shown.
    QString show(const QString& formId, int32_t kind, const QString& suffix = QString())
    {
        return cache->ShowLinkForm(formId, kind, 5, QString(), QStringLiteral("A=1"), QStringLiteral("Code"), nullptr,
                                   suffix, nullptr, QString(), false, nullptr);
    }

    // Declared before forms: members are destroyed in reverse order, so the fake windows go before
    // the fixture lets go of the cache.
    FormCachePtr cache = QELFormCache::create();
    std::vector<LinkFormRequest> requests;
    std::vector<std::unique_ptr<FakeForm>> forms;
    std::function<void(LinkFormRequest&)> onCreate;
    bool failCreate = false;
};

TEST_F(FormCacheTest, KeysOfTheRequests)
{
    EXPECT_EQ(QELFormCache::linkFormKey(QStringLiteral("123"), 1), QStringLiteral("FC123T1"));
    // Kind 0 is folded into kind 1 in the key, which is why both kinds find the same window; other
    // kinds keep their own number, as with T4 below.
    EXPECT_EQ(QELFormCache::linkFormKey(QStringLiteral("12"), 0), QStringLiteral("FC12T1"));
    EXPECT_EQ(QELFormCache::linkFormKey(QStringLiteral("QELOrders"), 4), QStringLiteral("FCQELOrdersT4"));
    LinkRequest link;
    link.formId = 40;
    // The flag marks a document form with a D, so a link's document window and its ordinary window
    // get separate entries. A text in the link replaces the form id in the key, as checked below.
    EXPECT_EQ(QELFormCache::linkByInfoKey(link, true), QStringLiteral("FCD_40"));
    EXPECT_EQ(QELFormCache::linkByInfoKey(link, false), QStringLiteral("FC_40"));
    link.text = QStringLiteral("Partner");
    EXPECT_EQ(QELFormCache::linkByInfoKey(link, false), QStringLiteral("FC_Partner"));
}

TEST_F(FormCacheTest, AFormIsCreatedOnceAndShownAgain)
{
    cache->serverID = 2;
    EXPECT_EQ(show(QStringLiteral("12"), 0), QStringLiteral("FC12T1"));   // no suffix: the key
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].formId, QStringLiteral("12"));
    // The request carries the folded kind too: show() passed 0 and the hook sees 1.
    EXPECT_EQ(requests[0].kind, 1);
    EXPECT_EQ(requests[0].serverID, 2);
    EXPECT_EQ(requests[0].filter, QStringLiteral("A=1"));
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0]->Owner(), cache);
    ASSERT_EQ(forms[0]->shows.size(), 1u);
    EXPECT_EQ(forms[0]->shows[0].dataId, 5);
    EXPECT_EQ(forms[0]->shows[0].order, QStringLiteral("Code"));
    // Creating and showing for the first time writes one log line, not two; the later reuse is
    // logged as frmLinkOpen instead.
    EXPECT_EQ(ActionLog::lines().size(), 1);
    EXPECT_TRUE(ActionLog::lines().last().endsWith(QStringLiteral("frmLinkCreate:Form 1 F:A=1 O:Code")));

    // Kinds 0 and 1 share the window; the window may choose its suffix.
    forms[0]->suffixChosen = QStringLiteral("Chosen");
    EXPECT_EQ(show(QStringLiteral("12"), 1, QStringLiteral("Given")), QStringLiteral("Chosen"));
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(forms[0]->shows.size(), 2u);
    EXPECT_TRUE(ActionLog::lines().last().endsWith(QStringLiteral("frmLinkOpen:Form 1 F:A=1 O:Code")));
    // Kind 2 is another window.
    EXPECT_EQ(show(QStringLiteral("12"), 2, QStringLiteral("Mine")), QStringLiteral("Mine"));
    EXPECT_EQ(forms.size(), 2u);
    EXPECT_EQ(cache->Count(), 2);
    // A window that is not shown gives no suffix.
    forms[1]->showResult = false;
    // The window for FC12T2 is still cached, so this reuses it and fails just at the showing; the
    // entry stays.
    EXPECT_EQ(show(QStringLiteral("12"), 2), QString());
    failCreate = true;
    EXPECT_EQ(show(QStringLiteral("99"), 1), QString());
    // A creation that returned null leaves no entry behind: the count is still the 2 from before.
    EXPECT_EQ(cache->Count(), 2);
}

TEST_F(FormCacheTest, AWindowThatWentAwayIsCreatedAgain)
{
    show(QStringLiteral("12"), 1);
    forms.clear();   // the window was destroyed past the cache
    EXPECT_EQ(cache->form(QStringLiteral("FC12T1")), nullptr);
    EXPECT_TRUE(cache->CanUnload(nullptr));
    EXPECT_EQ(show(QStringLiteral("12"), 1), QStringLiteral("FC12T1"));
    EXPECT_EQ(requests.size(), 2u);
    // The new window takes over the key of the dead one, so the count stays at 1 instead of
    // growing.
    EXPECT_EQ(cache->Count(), 1);
}

TEST_F(FormCacheTest, LinksWithInputFiltersAndDocumentForms)
{
    auto info = layout::LinkInfo::make();
    info->setFormId(40);
    info->setSlot(layout::LinkInfo::LinkFilter, Variant(QStringLiteral("B=2")));
    info->setSlot(layout::LinkInfo::LinkOrder, Variant(QStringLiteral("Name")));
    const LinkRequest link = LinkRequest::fromObject(info);
    EXPECT_EQ(link.formId, 40);
    EXPECT_EQ(link.filter, QStringLiteral("B=2"));
    // Starts empty and is passed by reference; the cache fills it, and the later calls reuse the
    // same object.
    ObjectPtr params;
    EXPECT_EQ(cache->ShowLinkByInfo(link, 7, QString(), nullptr, QString(), nullptr, QString(), false, false,
                                    QStringLiteral("A=1"), params, false),
              QStringLiteral("FC_40"));
    ASSERT_EQ(forms.size(), 1u);
    // Two filters are joined with the input filter first and each in parentheses, so an "or"
    // inside one cannot change the meaning of the other. A single filter is passed on without
    // parentheses.
    EXPECT_EQ(forms[0]->shows[0].filter, QStringLiteral("(A=1) and (B=2)"));
    EXPECT_EQ(forms[0]->shows[0].order, QStringLiteral("Name"));
    EXPECT_EQ(requests[0].filter, QStringLiteral("A=1"));   // the main window adds the link's own
    // Unlike ShowLinkForm, which turns kind 0 into 1, this path hands kind 0 to the hook
    // unchanged.
    EXPECT_EQ(requests[0].kind, 0);
    EXPECT_EQ(requests[0].linkInfo, ObjectPtr(info));
    // A parameters object was made and tells the window it is no document form.
    ASSERT_TRUE(params);
    EXPECT_FALSE(std::dynamic_pointer_cast<ds::IQELParamsImpl>(params)->Item(QStringLiteral("ShowDocForm")).isTrue());
    EXPECT_FALSE(forms[0]->shows[0].params == nullptr);

    // The document form: kind 2, the record; the main window may open another form.
    onCreate = [](LinkFormRequest& r) {
        EXPECT_TRUE(r.asDocument);
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(r.dataId, 7);
        // The window is shown with the id the hook leaves here: 7 goes in and 70 reaches the show.
        // The flag on the next line keeps the window out of the cache, though the returned suffix
        // is still the link's key.
        r.dataId = 70;
        r.formIdChanged = true;
    };
    EXPECT_EQ(cache->ShowLinkByInfo(link, 7, QString(), nullptr, QString(), nullptr, QString(), false, false, QString(),
                                    params, true),
              QStringLiteral("FCD_40"));
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[1]->shows[0].dataId, 70);
    EXPECT_EQ(forms[1]->shows[0].filter, QStringLiteral("B=2"));
    EXPECT_EQ(cache->Count(), 1);   // another form than the link's is not kept
    // The params object of the first call is used again, so its flag has to be overwritten on each
    // call: it was false there and is true now.
    EXPECT_TRUE(std::dynamic_pointer_cast<ds::IQELParamsImpl>(params)->Item(QStringLiteral("ShowDocForm")).isTrue());

    // NoCache: a new window every time, also while the key is cached.
    onCreate = nullptr;
    cache->ShowLinkByInfo(link, 1, QString(), nullptr, QString(), nullptr, QString(), true, false, QString(), params, false);
    cache->ShowLinkByInfo(link, 1, QString(), nullptr, QString(), nullptr, QString(), true, false, QString(), params, false);
    // FC_40 has been cached since the first call, yet both calls created a window: 2 earlier forms
    // plus 2 make 4.
    EXPECT_EQ(forms.size(), 4u);
    // Only the link's filter; only the input filter.
    LinkRequest bare;
    bare.formId = 41;
    cache->ShowLinkByInfo(bare, 1, QString(), nullptr, QString(), nullptr, QString(), false, false, QStringLiteral("C=3"),
                          params, false);
    EXPECT_EQ(forms.back()->shows.back().filter, QStringLiteral("C=3"));
}

TEST_F(FormCacheTest, ARequestDuringARequestDoesNothingAndTheGuardComesDown)
{
    // The starting text shows that the nested call really ran: only its empty result can replace
    // "unset".
    QString nested = QStringLiteral("unset");
    // Runs inside the hook while the outer show() is still busy. The guard must refuse the nested
    // call before it reaches the hook, or the hook would call itself without end.
    onCreate = [&](LinkFormRequest&) { nested = show(QStringLiteral("13"), 1); };
    EXPECT_EQ(show(QStringLiteral("12"), 1), QStringLiteral("FC12T1"));
    EXPECT_EQ(nested, QString());
    EXPECT_FALSE(cache->busy());

    // A failing window leaves the guard down too, so later links still open.
    onCreate = nullptr;
    // The window is cached by now, so the error comes from showing it, not from creating it. The
    // cache swallows it and returns an empty suffix.
    forms[0]->onShow = [](ShowRequest&) { raise(err::Fail, QStringLiteral("Test"), QStringLiteral("broken")); };
    EXPECT_EQ(show(QStringLiteral("12"), 1), QString());
    EXPECT_FALSE(cache->busy());
    EXPECT_EQ(show(QStringLiteral("14"), 1), QStringLiteral("FC14T1"));
    ObjectPtr params;
    LinkRequest link;
    link.formId = 5;
    // Covers the other failing step, an error raised during creation, through the second entry
    // point ShowLinkByInfo.
    documentHooks().createLinkForm = [](LinkFormRequest&) -> IQELForm* {
        raise(err::Fail, QStringLiteral("Test"), QStringLiteral("no main window"));
        return nullptr;
    };
    EXPECT_EQ(cache->ShowLinkByInfo(link, 1, QString(), nullptr, QString(), nullptr, QString(), false, false, QString(),
                                    params, false),
              QString());
    EXPECT_FALSE(cache->busy());
}

TEST_F(FormCacheTest, ClosingFreeingAndUnloading)
{
    show(QStringLiteral("1"), 1);
    show(QStringLiteral("2"), 1);
    show(QStringLiteral("3"), 1);
    FakeForm stranger;
    EXPECT_FALSE(cache->CanUnload(forms[0].get()));   // a cached window hides instead
    EXPECT_TRUE(cache->CanUnload(&stranger));

    // Free resources: the windows that agree are unloaded and stay cached.
    forms[1]->canUnload = false;
    // The result is false although the command was carried out, so the unload counters are what
    // tell it apart from the unknown command below.
    EXPECT_FALSE(cache->IQELCommands_Execute(QStringLiteral("CMD_FREERESOURCES"), {}));
    EXPECT_EQ(forms[0]->unloads, 1);
    EXPECT_EQ(forms[1]->unloads, 0);
    EXPECT_EQ(forms[2]->unloads, 1);
    EXPECT_EQ(cache->Count(), 3);
    EXPECT_FALSE(cache->IQELCommands_Execute(QStringLiteral("cmdOther"), {}));
    EXPECT_EQ(forms[0]->unloads, 1);

    // Unloading by key does not ask the window: forms[1] still has canUnload false, yet it is
    // unloaded and its entry removed. The result is false here and for an unknown key alike.
    EXPECT_FALSE(cache->UnloadLinkForm(QStringLiteral("FC2T1")));
    EXPECT_EQ(forms[1]->unloads, 1);
    EXPECT_EQ(cache->Count(), 2);
    EXPECT_FALSE(cache->UnloadLinkForm(QStringLiteral("FC9T1")));

    doctest::FakeWindow owner;
    cache->OwnerForm = owner.ref();
    cache->Cleanup();
    // One unload came from freeing resources and one from Cleanup, which also empties the cache.
    EXPECT_EQ(forms[0]->unloads, 2);
    EXPECT_EQ(forms[2]->unloads, 2);
    EXPECT_EQ(cache->Count(), 0);
    // The owner window is still alive here, so the reference is expired because Cleanup dropped
    // it.
    EXPECT_TRUE(cache->OwnerForm.expired());
}

TEST_F(FormCacheTest, TheOpenedFormRecord)
{
    FormObjectPtr f = FormObject::create();
    EXPECT_EQ(f->Filter(), QString());
    EXPECT_EQ(f->Order(), QString());
    f->FInfo = FormInfo::create();
    // The stored filter and order serve as defaults: they are returned until the record gets
    // values of its own, which then win.
    f->FInfo->stored().SFilter = QStringLiteral("Type=1");
    f->FInfo->stored().sOrder = QStringLiteral("Code");
    EXPECT_EQ(f->Filter(), QStringLiteral("Type=1"));
    EXPECT_EQ(f->Order(), QStringLiteral("Code"));
    f->setFilter(QStringLiteral("Own=1"));
    f->setOrder(QStringLiteral("Name"));
    EXPECT_EQ(f->Filter(), QStringLiteral("Own=1"));
    EXPECT_EQ(ObjectPtr(f)->get(QStringLiteral("Order")).toText(), QStringLiteral("Name"));
    EXPECT_EQ(ObjectPtr(f)->get(QStringLiteral("My")).toObject(), ObjectPtr(f));
    f->ScriptParent = FormInfo::create();
    f->Cleanup();
    EXPECT_FALSE(f->ScriptParent);
}

class FormRecordTest : public DocDbTest {};

TEST_P(FormRecordTest, TheFormRowIsLoadedOnFirstUse)
{
    const int32_t form = insert(QStringLiteral("QELForms"), {QStringLiteral("Name")}, {Variant(QStringLiteral("Orders"))});
    SDObjectPtr row = dataObject(QStringLiteral("QELForms"), QStringLiteral("ID=%1").arg(form));
    FormObjectPtr f = FormObject::create();
    // The record takes the row's id and server from the given object; FormOB() then loads its own
    // copy and returns that same object on later calls.
    f->setFormOB(row);
    EXPECT_EQ(f->FID, form);
    EXPECT_EQ(f->serverID, 1);
    SDObjectPtr loaded = f->FormOB();
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded, row);   // the given object is not kept
    EXPECT_EQ(loaded->Field(QStringLiteral("Name")).toText(), QStringLiteral("Orders"));
    EXPECT_EQ(f->FormOB(), loaded);
}

QEL_DATA_BACKENDS(FormRecordTest);

// --- the property handler ---------------------------------------------------------------------------------

class PropHandlerTest : public DocTest {
protected:
    // Writes each callback down as text in one list, so a test can check which calls came, with
    // what values and in which order.
    struct Browser : PropertyBrowser {
        QStringList calls;
        void Init(int16_t type, int32_t&) override { calls << QStringLiteral("Init %1").arg(type); }
        void ChangeValue(int32_t group, const QString& name, const Variant& value, int32_t) override
        {
            calls << QStringLiteral("Change %1 %2=%3").arg(group).arg(name, value.toText());
        }
        void ReadSheets() override { calls << QStringLiteral("Read"); }
    };
    void SetUp() override
    {
        DocTest::SetUp();
        // The handler is one shared instance, so it is reset before and after each test to keep
        // bindings and flags from leaking into the next one.
        PropHandler::instance().reset();
        PropHandler::instance().setBrowser(browser);
    }
    void TearDown() override
    {
        PropHandler::instance().reset();
        DocTest::TearDown();
    }
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
};

TEST_F(PropHandlerTest, TheBrowserHearsOnlyWhileActiveAndEnabled)
{
    PropHandler& h = PropHandler::instance();
    ILayoutProps grid;
    // Binding while the browser is closed is quiet; opening it initialises it.
    h.setScriptOB(QELDocObject::create());
    h.setPBType(propgroup::Column | propgroup::List);
    h.setOB(&grid);
    h.setEnabled(true);
    h.Refresh();
    EXPECT_TRUE(browser->calls.isEmpty());
    h.setPBActive(true);
    // The type passed on is the combined group mask: Column is 2, as the Change line below shows,
    // and List adds 16, giving 18.
    EXPECT_EQ(browser->calls, QStringList{QStringLiteral("Init 18")});
    h.ChangeInPB(propgroup::Column, QStringLiteral("Width"), Variant(1200));
    h.Refresh();
    // Skips the Init entry at index 0, leaving just the change and the refresh.
    EXPECT_EQ(browser->calls.mid(1), QStringList({QStringLiteral("Change 2 Width=1200"), QStringLiteral("Read")}));
    // Disabled: nothing passes, even while active.
    browser->calls.clear();
    h.setEnabled(false);
    h.ChangeInPB(propgroup::Column, QStringLiteral("Width"), Variant(1));
    h.Refresh();
    EXPECT_TRUE(browser->calls.isEmpty());
    // Unbinding never calls the browser; binding while active does.
    h.setOB(nullptr);
    EXPECT_TRUE(browser->calls.isEmpty());
    // setEnabled(false) is still in force here, so Init depends on the active flag alone, while
    // changes and refreshes need both flags.
    h.setOB(&grid);
    EXPECT_EQ(browser->calls, QStringList{QStringLiteral("Init 18")});
    EXPECT_EQ(h.OB(), &grid);
    {
        // Lives just for this block, so the handler is left bound to an object that is destroyed
        // before OB() is asked again.
        ILayoutProps gone;
        h.setOB(&gone);
    }
    EXPECT_EQ(h.OB(), nullptr);   // an object that went away is no longer bound
}

}  // namespace
