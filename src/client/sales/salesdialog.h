// The completion dialog ("Additional documents") that the document sheet
// shows after a sales or purchase document was saved: the follow-up
// documents to make, the payment, the prints and the invoice's mail. One
// instance per sheet serves every save; OK, Cancel and the close box hide it.
#pragma once

#include "client/sales/salesdata.h"
#include "client/sales/salesrun.h"
#include "client/sheet/completiondialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qel::sales {

// A check box whose click asks its owner for the next value (0, 1 or 2
// grayed) instead of Qt's own cycle.
class CycleBox : public QCheckBox {
public:
    CycleBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) { setTristate(true); }
    std::function<void()> onClick;

protected:
    void nextCheckState() override
    {
        if (onClick)
            onClick();
    }
};

class SalesDialog : public QDialog, public CompletionDialog {
public:
    explicit SalesDialog(QWidget* parent = nullptr);
    ~SalesDialog() override;

    // CompletionDialog
    bool Create(const DocObjectPtr& doc) override;
    void showModal() override;
    bool Changed() const override { return m_changed; }
    void Destroy() override;

    // Lays the dialog out at the program's font, or at the larger size of
    // the user's setting SalesDialogFontSize; purchases have no mail row.
    void resizeByFontSize();
    // Shows a prepared state and its report lists (Create does it; tests
    // and the look test call it directly).
    void showState(const SalesState& state, const ReportLists& lists);
    const SalesState& state() const { return m_s; }
    // The outcome of the last confirmation.
    const RunOutcome& lastOutcome() const { return m_outcome; }
    // The right to create a type; the document's connection by default.
    void setMayCreate(MayCreate mayCreate) { m_mayCreate = std::move(mayCreate); }

    // Confirms as the OK button does (hides the dialog when the run went
    // through).
    void confirm();

    QLineEdit* paidBox() const { return m_txPaid; }
    QLineEdit* cashBackBox() const { return m_txCashBack; }
    QLabel* paidLabel() const { return m_paidLabel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QGroupBox* buildCreateFrame();
    void wireControls();
    void syncFromState();
    void fillLists(const ReportLists& lists);
    void showAmounts();
    void paidChanged();
    void paidLeft();
    void reportChosen(ReportSlot slot);
    RunAmounts amounts() const;
    Currency paidValue() const;

    SalesState m_s;
    ds::CachePtr m_document;
    DocObjectPtr m_doc;
    int16_t m_serverID = 0;
    MayCreate m_mayCreate;
    PrintControllers m_printers;
    RunOutcome m_outcome;
    bool m_changed = false;
    int m_busy = 0;
    bool m_syncing = false;

    QGroupBox* m_frCreate = nullptr;
    QGroupBox* m_frPrint = nullptr;
    CycleBox* m_docConsig = nullptr;
    CycleBox* m_docInvoice = nullptr;
    CycleBox* m_docCash = nullptr;
    CycleBox* m_docBank = nullptr;
    QLineEdit* m_txAmount = nullptr;
    QLineEdit* m_txPrePaid = nullptr;
    QLineEdit* m_txPaid = nullptr;
    QLineEdit* m_txCashBack = nullptr;
    QLabel* m_paidLabel = nullptr;
    QRadioButton* m_optAdd = nullptr;
    QRadioButton* m_optChange = nullptr;
    CycleBox* m_prnConsig = nullptr;
    CycleBox* m_prnInvoice = nullptr;
    CycleBox* m_prnCash = nullptr;
    CycleBox* m_prnBank = nullptr;
    CycleBox* m_sendInvoice = nullptr;
    QComboBox* m_lists[ReportSlotCount] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_mailRow = nullptr;
    QString m_lastPaidText;
};

// Installs the dialog as the document sheet's completion dialog.
void installSalesDialog();

}  // namespace qel::sales
