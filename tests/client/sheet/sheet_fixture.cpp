/*
 * Records what a document sheet asks of its parts, its transaction and its scripts in one ordered
 * list of strings, so a test can check the order of calls across them. The fake parts and the
 * tracing sheet hold references to the list, which belongs to the test fixture and must outlive
 * them. SetUp hooks script evaluation first; makeSheet then builds and binds the sheet and empties
 * the list, leaving what happens afterwards.
 */
#include "sheet_fixture.h"

#include "client/document/dochooks.h"

namespace sheettest {

using namespace qel;

FakePart::FakePart(QString name, QStringList& trace, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_trace(trace), m_doc(QELDocObject::create())
{
    setFocusPolicy(Qt::StrongFocus);
}

bool FakePart::Init(const SDObjectPtr&, const Variant&)
{
    m_trace << m_name + QStringLiteral(".Init");
    return true;
}

bool FakePart::Refresh(const SDObjectPtr&, const Variant&, const Variant&)
{
    m_trace << m_name + QStringLiteral(".Refresh");
    return true;
}

bool FakePart::Update(bool ask, bool fastSave)
{
    // Gives entries such as "head.check" or "rows.write(fast)".
    m_trace << m_name + (ask ? QStringLiteral(".check") : QStringLiteral(".write"))
                   + (fastSave ? QStringLiteral("(fast)") : QString());
    if (ask)
        return checkAnswer;
    // Runs before writeAnswer is read, so the hook can change the answer or throw to make the
    // write fail.
    if (onWrite)
        onWrite();
    return writeAnswer;
}

bool FakePart::AddNew()
{
    m_trace << m_name + QStringLiteral(".AddNew");
    return addNewAnswer;
}

bool FakePart::CancelUpdate(bool)
{
    m_trace << m_name + QStringLiteral(".CancelUpdate");
    return false;
}

bool FakePart::Execute(const QString& command, Variant& param)
{
    m_trace << m_name + QLatin1Char('.') + command;
    if (onExecute)
        onExecute(command, param);
    return false;
}

bool FakePart::SetContainer(IQELDoc* container)
{
    // A weak reference: the part does not keep its window alive, and a null container clears it.
    m_doc->Container = container ? container->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

TracingSheet::TracingSheet(QStringList& trace, const SheetParts& parts) : QELDocSheet(nullptr, parts), m_trace(trace) {}

void TracingSheet::beginTransaction(ds::QELConnect& c)
{
    m_trace << QStringLiteral("begin");
    QELDocSheet::beginTransaction(c);
}

void TracingSheet::commitTransaction(ds::QELConnect& c)
{
    // Runs before the entry is written: if the hook throws, the trace has no "commit" and the real
    // commit is not reached.
    if (onCommit)
        onCommit();
    m_trace << QStringLiteral("commit");
    QELDocSheet::commitTransaction(c);
}

void TracingSheet::rollbackTransaction(ds::QELConnect& c)
{
    m_trace << QStringLiteral("rollback");
    QELDocSheet::rollbackTransaction(c);
}

void TracingSheet::afterUpdate(const ds::CachePtr& cache)
{
    m_trace << QStringLiteral("AfterUpdate");
    QELDocSheet::afterUpdate(cache);
}

FakeWindow::FakeWindow() : doc(QELDocObject::create()) {}

void SheetTest::SetUp()
{
    GridTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // Scripts go into the trace, in their order among the sheet's calls.
    documentHooks().evaluateScript = [this](QELDocObject&, const ScriptCall& call) -> Variant {
        // Nameless calls are answered True and stay out of the trace.
        if (call.name.isEmpty())
            return Variant(true);
        trace << QStringLiteral("script:") + call.name;
        // The keys are compared one by one because script names ignore case here; a script the
        // test did not set yields Empty.
        for (auto it = scripts.cbegin(); it != scripts.cend(); ++it)
            if (it.key().compare(call.name, Qt::CaseInsensitive) == 0)
                return it.value()();
        return Variant();
    };
}

std::unique_ptr<TracingSheet> SheetTest::makeSheet(const SDObjectPtr& data, const SheetParts& parts,
                                                   const std::shared_ptr<layout::DSInfo>& layout)
{
    auto sheet = std::make_unique<TracingSheet>(trace, parts);
    sheet->resize(900, 600);
    window.doc->setServerID(1);
    sheet->DocOB()->setLayoutOB(layout ? layout : layout::DSInfo::make());
    sheet->SetContainer(&window);
    Variant none;
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
    EXPECT_TRUE(sheet->Execute(QStringLiteral("Initialize"), none));
    EXPECT_TRUE(sheet->InitLayout(Variant()));
    sheet->show();
    EXPECT_TRUE(sheet->Init(data, Variant()));
    // Lets pending events run before the trace is emptied, so that late calls from the setup don't
    // show up in the test.
    settle();
    trace.clear();
    return sheet;
}

std::unique_ptr<TracingSheet> SheetTest::fakeSheet(const SDObjectPtr& data, const std::shared_ptr<layout::DSInfo>& layout)
{
    SheetParts parts;
    parts.head = [this](QWidget* parent) {
        head = new FakePart(QStringLiteral("head"), trace, parent);
        // A shared pointer with no owner: the widget belongs to its Qt parent, and a counting
        // pointer would delete it a second time.
        return SheetPart{head, head, std::shared_ptr<SheetPartOps>(std::shared_ptr<SheetPartOps>(), head)};
    };
    parts.rows = [this](QWidget* parent) {
        rows = new FakePart(QStringLiteral("rows"), trace, parent);
        return SheetPart{rows, rows, std::shared_ptr<SheetPartOps>(std::shared_ptr<SheetPartOps>(), rows)};
    };
    return makeSheet(data, parts, layout);
}

int32_t SheetTest::anInvoice()
{
    return dbValue(QStringLiteral("SELECT MIN(ID) FROM SDInvoice")).toInt();
}

}  // namespace sheettest
