// The list window (form kind 1): one data grid over the records of the
// form's data object. It follows the grid's row and selection changes with
// one deferred message that brings the record panel and the navigation
// commands up to date, and turns a few Ctrl keys in the grid into commands.
#pragma once

#include "client/grid/qelgrid.h"
#include "client/windows/datawindow.h"
#include "client/windows/listprops.h"

#include <QtCore/QPointer>

namespace qel {

class QELGrid;

class ListWindow : public DataWindow, private window::KindHooks {
    Q_OBJECT
public:
    explicit ListWindow(QWidget* parent = nullptr);
    ~ListWindow() override;

    IQELDoc* hostedDoc() const override;
    QELGrid* grid() const override { return m_grid.data(); }

    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;

    // The grid's Ctrl keys (Ctrl+Page Up/Down, Home, End always; Ctrl+P, E,
    // S, R with pending changes): the command name, "" when the key runs
    // none; nullopt when the key is not one of them.
    static std::optional<QString> ctrlKeyCommand(int keyCode, int shiftState, bool pendingChanges);

    // The user's layout preferences of the list in the form descriptor:
    // each column's width under its base key (a money column keeps one width
    // in every currency; "ListColWidths") and the alternating-rows choice
    // ("Styles"/"AlternatingRowStyle"). SetLayoutPrefs applies them before
    // the grid builds its columns; updateLayoutPrefs collects them (the
    // choice is the program-wide switch as it stands).
    void setLayoutPrefs();
    void updateLayoutPrefs() override;
    // The form's run-time features applied to the list's columns (after the
    // user fields, before the layout preferences); the grid learns whether a
    // column became required. Nothing for a form without features.
    void SetRTFeatures();

    // The form designer's list group (64) over the layout and the grid is
    // listprops.h's; the server id is the window's document's.
    int16_t GetServerID() override;
    // Binds the designer's property handler to the list (when the grid takes the focus).
    void InitPropH() { m_props.InitPropH(); }

protected:
    void initializeKind(const Variant& param) override;
    ObjectPtr defaultLayout(SDObject& record) override;
    bool layoutHost() override;
    void postToHost(int msgId) override;
    void handleMessage(int msgId) override;
    bool callBack(const QString& notice) override;
    void activateHost() override;
    void deactivateHost() override;
    bool mayCloseWithEscape() override;
    void hideAsLink() override;
    void showData(ShowRequest& request) override;
    void selectField(const ShowRequest& request) override;
    void fontChanged(const QFont& font) override;
    int contentShortfall() const override;
    ILayoutProps& layoutDesigner() override { return m_props; }

private:
    // The user fields of the list's type as further columns of its layout,
    // before the grid builds its columns (listuserfields.h).
    void createUserFields();
    // Runs the work on the preferences of the form descriptor, if any.
    void withLayoutPrefs(const char* procedure, const std::function<void(SectionTree&)>& work);
    void gridKeyDown(int& keyCode, int& shiftState);
    void selectionChanged(int count);
    // Another window of this client saved the list's table: once that save
    // is over, the list reads its rows again, or shows them again when that
    // window wrote the list's own rows (not while the list has edits of its
    // own, nor when the list itself saved).
    void tableSaved(const QString& objectName, const ds::QELObjCache* source);
    void followOtherSave();

    QPointer<QELGrid> m_grid;
    ListLayoutProps m_props{*this};
    int m_saveListener = 0;
    enum class After { Nothing, ShowAgain, ReadAgain };
    After m_afterOtherSave = After::Nothing;
};

}  // namespace qel
