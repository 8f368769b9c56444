// OrderDialog ("Order Data"): up to four sort fields of a window's data,
// each ascending or descending, picked as field paths whose every level reads
// as its caption in the user's language (UniEdit in picker mode over the
// data's fields, two link levels, "<no order>" first). Order takes an order text of system field names apart into
// the four pickers and builds it again from them (ordertext.h). OK refuses an
// order the data's record cache would refuse (its parser and the type's
// fields decide) with a message naming the reason, and the dialog stays open.
// The program keeps one dialog (orderDialog() below); closing it by OK,
// Cancel, Ctrl+F4 or the close box hides it, and each showing starts with
// Result false.
#pragma once

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/header/uniedit.h"
#include "shared/answerdialog.h"
#include "shared/qelbug.h"

#include <array>
#include <optional>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace qel::search {

class OrderDialog : public AnswerDialog {
    Q_OBJECT
public:
    static constexpr int FieldCount = 4;

    explicit OrderDialog(QWidget* parent = nullptr);
    ~OrderDialog() override;

    // The order text: system field names separated by ", ", each with " DESC" when descending.
    QString Order() const;
    void setOrder(const QString& order);
    // The logged-on database whose translation is used (0: the first).
    int16_t serverID() const { return m_serverID; }
    void setServerID(int16_t id) { m_serverID = id; }
    // The data object's name (kept only).
    QString DataObject() const { return m_dataObject; }
    void setDataObject(const QString& name) { m_dataObject = name; }
    // The data whose fields the pickers offer.
    void setDataOB(const SDObjectPtr& data);
    SDObjectPtr DataOB() const { return m_data; }
    QString OrderName() const { return m_orderName; }
    void setOrderName(const QString& name) { m_orderName = name; }

    // Why the data cannot be ordered so; nullopt when it can (and for an empty order).
    std::optional<QString> refusal(const QString& order) const;

    header::UniEdit* picker(int i) const { return m_pickers[std::size_t(i)]; }
    QRadioButton* ascending(int i) const { return m_asc[std::size_t(i)]; }
    QRadioButton* descending(int i) const { return m_desc[std::size_t(i)]; }

    // OK: the order is taken only when the data can be ordered so.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    DataGlobalsPtr session() const;
    // A path of system names shown by each level's caption, and a shown
    // (or typed) path back to the names.
    QString toUser(const QString& name) const;
    QString toSystem(const QString& text) const;
    // The texts in the current language (first shown and after a switch).
    void applyTexts();

    QELBug m_bug;
    std::array<QGroupBox*, FieldCount> m_frames{};
    std::array<header::UniEdit*, FieldCount> m_pickers{};
    std::array<QRadioButton*, FieldCount> m_asc{};
    std::array<QRadioButton*, FieldCount> m_desc{};
    int16_t m_serverID = 0;
    QString m_dataObject;
    SDObjectPtr m_data;
    QString m_orderName;
};

// The program's order dialog over the window's order (the document hooks'
// orderDialog): the order chosen, nullopt when cancelled. A field kept in
// every language is shown as the field and ordered by the text the window
// shows of it (grid::storedOrder, grid::shownOrder).
std::optional<QString> runOrderDialog(const OrderDialogRequest& request);
// The one dialog runOrderDialog shows (made on first use).
OrderDialog* orderDialog();

}  // namespace qel::search
