// The string sub-commands of IQELDoc::Execute of the data windows: which
// class handles which name (without regard to case), and what each does
// ("Initialize", report user, layout text, function-menu queries, script
// parent, language ...; some go on to the hosted control).
#pragma once

#include "client/shell/forms/windowkinds.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <optional>

namespace qel {
class DataWindow;
class Proc;
}  // namespace qel

namespace qel::window {

class KindHooks;

enum class SubCommand {
    SetFocusToHeader, SetFocusToActiveCtrl, Initialize, ListSelectRecords, SetReportUser, GenLayoutScript,
    ShowAsDocument, FuncQueryIDs, FuncQueryFilter, GetFieldsList, SetScriptParent, SetUserFieldsSource,
    SetCurrencyMode, SetLanguage, RefreshLayout,
};
// The sub-command of a name (without regard to case) when the window class
// handles it (each sub-command is for a set of classes, KindSet); nullopt else.
std::optional<SubCommand> subCommandOf(WindowClass kind, const QString& name);

// Carries out the sub-commands on one window.
class SubCommands {
public:
    SubCommands(DataWindow& window, KindHooks& hooks) : m_window(window), m_hooks(hooks) {}

    // True when done; p is the frame of IQELDoc::Execute (a few set its error action).
    bool run(Proc& p, SubCommand id, const QString& command, Variant& param);

private:
    // "funcQueryIDs": the selected rows' ids (list), the record's id (document).
    bool queryIds(Variant& param);
    // "Initialize": the document object's participant links and flags.
    void initialize(const Variant& param);

    DataWindow& m_window;
    KindHooks& m_hooks;
};

}  // namespace qel::window
