/*
 * Supplies the document model's tests with recording fakes and with the fixtures that plug them
 * in. The model reaches the fakes through the process-wide document hooks: install() clears the
 * hooks and points them at one fixture's registry and message box, and remove() puts default
 * values back. A fixture therefore has to pair the two, or a later test would call into an object
 * that is gone. Participants log each record command with its arguments before they answer, so a
 * test can check order as well as result.
 */
#include "doc_fixture.h"

#include "components/dataserver/server/connection.h"


namespace doctest {

using namespace qel;

// --- the registry ---------------------------------------------------------------------------------------

namespace {

// The states map is keyed by the folded name, so "Save" and "save" share one entry; readers and
// writers both have to come through here.
QString folded(const QString& command)
{
    return command.toCaseFolded();
}

}  // namespace

void FakeRegistry::Enable(const QString& command, bool state, bool buttonOnly)
{
    ++calls;
    CommandState& s = states[folded(command)];
    // A button-only call leaves the menu's value as it was, even unset, so a test can tell the two
    // apart.
    if (buttonOnly) {
        s.buttonEnabled = state;
    } else {
        s.enabled = state;
        s.buttonEnabled = state;
    }
}

void FakeRegistry::Disable(const QString& command)
{
    Enable(command, false, false);
}

void FakeRegistry::Check(const QString& command, bool checked, bool buttonOnly)
{
    ++calls;
    CommandState& s = states[folded(command)];
    if (buttonOnly) {
        s.buttonChecked = checked;
    } else {
        s.checked = checked;
        s.buttonChecked = checked;
    }
}

bool FakeRegistry::Execute(const QString& command, const Args&)
{
    executed << command;
    return true;
}

bool FakeRegistry::Post(const QString& command)
{
    posted << command;
    return true;
}

const CommandState* FakeRegistry::state(const QString& command) const
{
    const auto it = states.find(folded(command));
    return it == states.end() ? nullptr : &it->second;
}

std::optional<bool> FakeRegistry::enabled(const QString& command) const
{
    const CommandState* s = state(command);
    return s ? s->enabled : std::nullopt;
}

std::optional<bool> FakeRegistry::checked(const QString& command) const
{
    const CommandState* s = state(command);
    return s ? s->checked : std::nullopt;
}

int32_t FakeMessageBox::operator()(const QString& prompt, int32_t style)
{
    shown.push_back({prompt, style});
    // The standing answer is not used up: with answers {No} the first box gets No and later ones
    // get `answer`.
    if (answers.empty())
        return answer;
    const int32_t a = answers.front();
    answers.pop_front();
    return a;
}

// --- participants ------------------------------------------------------------------------------------------

FakeDoc::FakeDoc() : doc(QELDocObject::create())
{
    doc->ISDObject = ref();
}

FakeDoc::~FakeDoc() = default;

bool FakeDoc::AddNew()
{
    log << QStringLiteral("AddNew");
    return addNewResult;
}

bool FakeDoc::Update(bool ask, bool fastSave)
{
    log << QStringLiteral("Update(%1,%2)").arg(ask).arg(fastSave);
    return onUpdate ? onUpdate() : updateResult;
}

bool FakeDoc::CancelUpdate(bool ask)
{
    log << QStringLiteral("CancelUpdate(%1)").arg(ask);
    return onCancel ? onCancel() : cancelResult;
}

bool FakeDoc::Delete(bool ask)
{
    log << QStringLiteral("Delete(%1)").arg(ask);
    return onDelete ? onDelete() : deleteResult;
}

void FakeDoc::Cleanup()
{
    ++cleanups;
    log << QStringLiteral("Cleanup");
    // Runs while the document object still has its links, so a test can let the child leave its
    // container here.
    if (onCleanup)
        onCleanup();
    doc->Cleanup();
}

bool FakeForm::Show(ShowRequest& r)
{
    if (onShow)
        onShow(r);
    // Set before the request is stored, so both the caller and `shows` see the final suffix.
    if (!suffixChosen.isEmpty())
        r.cmdSuffix = suffixChosen;
    shows.push_back(r);
    return showResult;
}

// --- fixtures ----------------------------------------------------------------------------------------------

void DocFakes::install()
{
    DocumentHooks& h = documentHooks();
    // Drops whatever a test had hooked before, so the two fakes must be set after it.
    h = DocumentHooks();
    h.commands = registry;
    // The lambda holds a bare `this`: the hook must be cleared before this object dies.
    h.msgBox = [this](const QString& prompt, int32_t style, const QString&) { return msgBox(prompt, style); };
    dataProgramValues() = DataProgramValues();
    FormInfo::useLanguageCaptions() = true;
}

void DocFakes::remove()
{
    documentHooks() = DocumentHooks();
    dataProgramValues() = DataProgramValues();
    FormInfo::useLanguageCaptions() = true;
}

void DocTest::SetUp()
{
    BugFixture::SetUp();
    fakes.install();
}

void DocTest::TearDown()
{
    DocFakes::remove();
    BugFixture::TearDown();
}

void DocDbTest::SetUp()
{
    ServFuncTest::SetUp();
    // A return inside the base SetUp does not stop this one, hence the check.
    if (IsSkipped() || HasFatalFailure())
        return;
    // As the logon window keeps a session: in Sessions and the map.
    Sessions::publish(m_admin);
    fakes.install();
    installDocumentModel();
}

void DocDbTest::TearDown()
{
    DocFakes::remove();
    ServFuncTest::TearDown();
}

int32_t DocDbTest::insert(const QString& table, const QStringList& fields, const std::vector<Variant>& values)
{
    return m_admin->QELConnect()->insertRow(table, fields, values);
}

SDObjectPtr DocDbTest::dataObject(const QString& type, const QString& filter, const QString& order)
{
    SDObjectPtr o = SDObject::create();
    o->Init(type, m_admin->Server(), 1);
    // Load takes the order first, the reverse of this method's own parameters.
    o->Load(order, filter, true);
    return o;
}

}  // namespace doctest
