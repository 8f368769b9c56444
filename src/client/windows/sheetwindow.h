// The single-sheet document window (form kinds 2 editable, 8 report, 32
// read-only): one document sheet (document list, header, rows browser),
// reached only through DocSheetApi.
#pragma once

#include "client/sheet/docsheetapi.h"
#include "client/windows/datawindow.h"

#include <QtCore/QPointer>

namespace qel {

class SheetWindow : public DataWindow, private window::KindHooks {
    Q_OBJECT
public:
    // The sheet comes from the installed sheet factory (newDocSheet).
    explicit SheetWindow(QWidget* parent = nullptr);
    ~SheetWindow() override;

    IQELDoc* hostedDoc() const override;
    DocSheetApi* sheet() const override { return m_sheet.data(); }

    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;

    // The row-filter flags from the sheet's status text ("A" row filter
    // active, "X" exclusive filter active, exactly "E" both enabled).
    struct RowFilterFlags {
        bool active = false, enabled = false, exActive = false, exEnabled = false;
    };
    static RowFilterFlags rowFilterFlags(const QString& status);

    // The form's run-time features applied again to the sheet's layout (the
    // sheet applies them itself when it is laid out; this is for a change of
    // the features while the window is open).
    void SetRTFeatures();

protected:
    void initializeKind(const Variant& param) override;
    ObjectPtr defaultLayout(SDObject& record) override;
    bool layoutHost() override;
    void postToHost(int msgId) override;
    void handleMessage(int msgId) override;
    bool callBack(const QString& notice) override;
    void activateHost() override;
    bool mayCloseWithEscape() override;
    void hideAsLink() override;
    void showData(ShowRequest& request) override;
    void fontChanged(const QFont& font) override;
    void releaseHost() override;
    // No designer properties of its own: every call answers the zero value.
    ILayoutProps& layoutDesigner() override;

private:
    void recordPanel();
    static bool needsRefresh(const ShowRequest& request);

    QPointer<DocSheetApi> m_sheet;
};

// The record panel of a document sheet: the rows of its first row sheet.
void sheetRecordPanel(DocSheetApi* sheet, const DocObjectPtr& dataDoc, const DocObjectPtr& filterDoc,
                      bool filtered);

}  // namespace qel
