// The data windows' tests: a fake document sheet that records what the
// window asks of it, and window hooks answered by the test.
#pragma once

#include "client/grid/grid_fixture.h"
#include "client/shell/forms/formopen.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/datawindow.h"

#include <QtCore/QStringList>

class QMdiArea;

#include <functional>
#include <memory>
#include <vector>

namespace wintest {

// The demo database's list form of price lists.
constexpr int32_t kPriceListForm = 13;

// A document sheet that records its sub-commands and answers from a table.
class FakeSheet : public qel::DocSheetApi {
    Q_OBJECT
public:
    explicit FakeSheet(QWidget* parent = nullptr);
    ~FakeSheet() override;

    QStringList calls;                       // sub-commands and members, in order
    QHash<QString, qel::Variant> answers;    // a sub-command's by-reference answer (lower case)
    QSet<QString> refuse;                    // sub-commands answered false (lower case)
    bool saveWorks = true;
    qel::SDObjectPtr data;

    bool Init(const qel::SDObjectPtr& d, const qel::Variant& bookmark) override;
    bool Refresh(const qel::SDObjectPtr& d, const qel::Variant& bookmark, const qel::Variant& param) override;
    void Cleanup() override { calls << QStringLiteral("Cleanup"); }
    bool Execute(const QString& command, qel::Variant& param) override;
    bool Update(bool ask, bool fastSave) override;
    bool CancelUpdate(bool ask) override;
    bool InitLayout(const qel::Variant&) override;
    bool SetContainer(qel::IQELDoc* container) override;
    int32_t GetLayoutType() override { return qel::doc::WholeLayout; }
    qel::DocObjectPtr DocOB() override { return m_doc; }

    void PostMsg(int msgId) override;
    QString ActiveControlName() const override { return QString::fromLatin1(qel::sheetpart::Head); }
    QString ActiveSheetName(bool) const override { return QString(); }
    qel::Variant CellArray(const QString&) const override { return qel::Variant(); }
    qel::Variant CurrentCellInfo(const QString&) const override { return qel::Variant(); }
    QString Text(const QString&) const override { return QString(); }
    qel::SDObjectPtr GetRowOB(bool) const override { return nullptr; }
    void setIsItAddNewByOld(bool) override {}
    QString OnDelete() const override { return QString(); }
    QString HeaderDefaultDataScript() override { return QString(); }
    QString BrowserDefaultDataScript() override { return QString(); }
    void UpdateLayoutPrefs() override {}
    void TogglePrevuserControl() override {}
    void ToggleNextUserControl() override {}
    qel::Variant ParametersCollection() const override { return qel::Variant(); }
    bool ImportParameters(const QString&, const QString&) override { return false; }
    void setDocILP(qel::ILayoutProps*) override {}
    int BHeight() const override { return 0; }
    void SetLanguage(const QString&) override {}

    // The sheets the factory made since the last reset (weak: the windows own them).
    static QList<QPointer<FakeSheet>>& made();
    // Installs the fake as the program's sheet factory.
    static void install();

private:
    qel::DocObjectPtr m_doc;
};

// Lets the posted work run, closed windows' deletion included.
void settleAll();

// A list form opened in the area as the main window opens it (the window
// factory's load, the rows in that order), on the session of the server
// number, and made the active one; a test failure when it does not load.
qel::DataWindow* openListForm(QMdiArea& area, int32_t formId, const QString& type, int16_t serverId = 1,
                              const QString& order = QStringLiteral("ID"));

// The row of a list window's grid that shows the record with the ID; -1 when none does.
int rowOfRecord(qel::DataWindow& w, int32_t id);
// Marks the records' rows in this order, after a click on the first one's
// first cell (the current cell); a test failure when a record is not shown.
void selectRecords(qel::DataWindow& w, const std::vector<int32_t>& ids);

// Resets the window hooks and the document hooks a case touches; answers
// message boxes with `answer` and records the prompts.
struct HookScope {
    HookScope();
    ~HookScope();
    int answer = 6;
    QStringList prompts;
    QStringList passed;   // commands that got through the activation gate
};

// A window area over a copy of the demo database with a form opener as the
// main window's (every right granted, its messages recorded in the hooks'
// prompts); the windows are closed and settled at the end.
class FormAreaTest : public gridtest::GridTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The navigator's request of a shortcut (a test failure when it has no form).
    qel::FormRequest shortcutRequest(int32_t id);
    // A request opened as the main window opens it, settled; its data window or null.
    qel::DataWindow* openForm(const qel::FormRequest& request);

    std::unique_ptr<HookScope> m_hooks;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<qel::FormOpener> m_opener;
};

}  // namespace wintest
