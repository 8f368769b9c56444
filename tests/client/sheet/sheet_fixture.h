// The document sheet's tests: the grid's fixture (a copy of the demo
// database for every test, the administrator's session as server 1, message
// boxes and scripts answered by the test), parts that record what the sheet
// asks of them, and a sheet that records its transaction and after-save
// calls into the same trace.
#pragma once

#include "../grid/grid_fixture.h"

#include "client/sheet/qeldocsheet.h"

#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>

namespace sheettest {

// A header or rows part: every call the sheet makes is written to the
// trace as "<name>.<call>"; the answers are set by the test.
class FakePart : public QWidget, public qel::IQELDoc, public qel::SheetPartOps {
public:
    FakePart(QString name, QStringList& trace, QWidget* parent);

    bool Init(const qel::SDObjectPtr&, const qel::Variant&) override;
    bool Refresh(const qel::SDObjectPtr&, const qel::Variant&, const qel::Variant&) override;
    bool Update(bool ask, bool fastSave) override;
    bool AddNew() override;
    bool CancelUpdate(bool) override;
    bool Execute(const QString& command, qel::Variant& param) override;
    bool InitLayout(const qel::Variant&) override { return true; }
    bool SetContainer(qel::IQELDoc* container) override;
    qel::DocObjectPtr DocOB() override { return m_doc; }
    void saveChanges() override { m_trace << m_name + QStringLiteral(".saveChanges"); }
    void discardChanges() override { m_trace << m_name + QStringLiteral(".discardChanges"); }
    void setIsItAddNewByOld(bool on) override { byOld = on; }
    void setRequiredFieldsExist(bool on) override { requiredFieldsExist = on; }
    bool shiftFocus(const QString& how) override
    {
        m_trace << m_name + QStringLiteral(".shiftFocus(") + how + QLatin1Char(')');
        return shiftAnswer;
    }

    bool checkAnswer = true;    // Update(ask = true)
    bool writeAnswer = true;    // Update(ask = false)
    bool addNewAnswer = true;
    bool byOld = false;
    bool requiredFieldsExist = false;
    bool shiftAnswer = false;   // the focus moved inside the part
    // Runs on every sub-command (after it is traced).
    std::function<void(const QString&, qel::Variant&)> onExecute;
    std::function<void()> onWrite;   // runs inside Update(ask = false)

private:
    QString m_name;
    QStringList& m_trace;
    qel::DocObjectPtr m_doc;
};

// The sheet with its server calls in the trace.
class TracingSheet : public qel::QELDocSheet {
public:
    TracingSheet(QStringList& trace, const qel::SheetParts& parts);
    std::function<void()> onCommit;   // runs before the commit (a test may fail it)

protected:
    void beginTransaction(qel::ds::QELConnect& c) override;
    void commitTransaction(qel::ds::QELConnect& c) override;
    void rollbackTransaction(qel::ds::QELConnect& c) override;
    void afterUpdate(const qel::ds::CachePtr& cache) override;

private:
    QStringList& m_trace;
};

// The window that hosts a sheet: its document object is the sheet's container.
class FakeWindow : public qel::IQELDoc {
public:
    FakeWindow();
    qel::DocObjectPtr DocOB() override { return doc; }
    bool ICallBack(qel::IQELDoc*, const QString& notice) override
    {
        notices << notice;
        return true;
    }
    qel::DocObjectPtr doc;
    QStringList notices;
};

class SheetTest : public gridtest::GridTest {
protected:
    void SetUp() override;

    // A sheet over the data with the parts (empty factories: the real ones),
    // hosted by the window, laid out and bound as a window does.
    std::unique_ptr<TracingSheet> makeSheet(const qel::SDObjectPtr& data, const qel::SheetParts& parts,
                                            const std::shared_ptr<qel::layout::DSInfo>& layout = nullptr);
    // A sheet whose header and rows are fakes (head, rows are set).
    std::unique_ptr<TracingSheet> fakeSheet(const qel::SDObjectPtr& data,
                                            const std::shared_ptr<qel::layout::DSInfo>& layout = nullptr);
    // The ID of an invoice of the demo database.
    int32_t anInvoice();

    QStringList trace;
    FakePart* head = nullptr;
    FakePart* rows = nullptr;
    FakeWindow window;
};

}  // namespace sheettest
