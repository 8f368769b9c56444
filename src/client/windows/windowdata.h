// The data windows' steps on their document object and its data: the
// filter, order and archive filter of a Show request, the report's
// parameter row, the document currency, the run-time order, the functions
// menu and a refresh that keeps the unstable lock bit.
#pragma once

#include "client/document/docinterfaces.h"
#include "client/document/docobject.h"
#include "client/windows/windowstate.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace qel::window {

// Binds a report form's data: opened on a row, that is the parameter row;
// opened on none, a new row of the report's user, marked as his row of the
// form and shortcut where the table keeps them, so that the next opening
// finds it. Answers the row's bookmark.
Variant reportParameterRow(QELDocObject& doc, const WindowState& state, const SDObjectPtr& data,
                           const Variant& bookmark);
// Puts the filter and order of a Show request on the data; true when either changed.
bool applyFilterAndOrder(const ds::CachePtr& cache, const ShowRequest& request);
// The archive filter of a window opened by another window's scripts
// (scriptParent, a DocProxy): the document's archive filter for the
// window's own type and the type of the opener's "DocData". None without an
// opener; with exceptOwnType also none when the opener shows the same type
// and was not opened by scripts itself.
std::optional<QString> openerArchiveFilter(QELDocObject& doc, const ObjectPtr& scriptParent, bool exceptOwnType);
// Sets the filter as the cache's archive condition when it differs (without
// regard to case); true when it was set.
bool applyArchiveFilter(const ds::CachePtr& cache, const QString& filter);
// The form descriptor has a run-time filter (the user's or the opener's).
bool runFilterSet(const DocObjectPtr& doc);
// A document of the generic functions shows its record's currency and rate.
void documentCurrency(const DocObjectPtr& doc);
// The data's order becomes the descriptor's run-time order.
void orderChanged(QELDocObject& doc);
// "ListBookmarkChanged": the document takes its data's bookmark and the
// hosted control (if any) shows it.
void takeListBookmark(QELDocObject& doc, IQELDoc* host);
// A hidden link window tells its opener: a cached list "cmdMLinkChanged"
// (with whether the link changed), another the host "cmdSelectRecordID"
// with the answer suffix and whether the edit was cancelled.
void tellLinkHidden(const WindowState& state, IQELDoc* host);
// initDocumentFunctions for a window's document: no server functions in
// cache mode.
void initFunctionMenu(QELDocObject& doc, bool cachedList, int menuType);
// Runs a refresh with the unstable lock bit of the window's document set,
// restored on every way out (doc: the window's own pointer, read again
// after the refresh, which may have let go of the document).
bool refreshUnstable(const DocObjectPtr& doc, const std::function<bool()>& refresh);
// Sets the scripts' "@UpdateOnExit" of the document (read by a list's
// closing handlers); with onlyWhenUnset not when they hold a Boolean there.
void setUpdateOnExit(const DocObjectPtr& document, bool on, bool onlyWhenUnset = false);

// The name of the form with that index (a quoted literal) in the forms of
// the data's server; "" for an empty index or no such form.
QString formNameOfIndex(const SDObjectPtr& data, const QString& index);

}  // namespace qel::window
