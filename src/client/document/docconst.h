// The numbers the document model works with, each named once: the bits of
// a document object's lock word, the audit bits and rights bits of a form,
// the window kinds of a form, the user's tool rights and the feature
// letters, so that no raw number is written at a call site. The data
// server's numbered properties are named in
// components/dataserver/core/registry_names.h.
#pragma once

#include "components/dataserver/core/rights.h"

#include <cstdint>

namespace qel::doc {

// The lock word of a document object. A document object's own bits decide;
// the getters that inherit ask the container when the own test is False.
namespace lock {
constexpr int32_t Locked = 0x1;          // the record is shown locked (Locked)
constexpr int32_t Certified = 0x4;       // the record is a certified document (IsCertified)
constexpr int32_t OtherCurrency = 0x10;  // shown in another currency than the document's (CurrencyMode)
constexpr int32_t ReadOnly = 0x20;       // read-only: the user has no edit right, or the change log
constexpr int32_t Design = 0x40;         // layout design mode (DesignMode)
constexpr int32_t Info = 0x80;           // information mode: a read-only document window (InfoMode)
constexpr int32_t Unstable = 0x100;      // a refresh, filter or command is in progress (UnStable)
constexpr int32_t NoAutoEdit = 0x200;    // shown, editing must be started explicitly
constexpr int32_t ListLocked = 0x400;    // the list layout is locked
constexpr int32_t LockedForm = 0x800;    // the window was opened locked
}  // namespace lock

// Audit bits of a form (OAudits): which record operations are logged.
namespace audit {
constexpr int32_t Update = 4;   // an existing record is saved
constexpr int32_t Insert = 8;   // a new record is saved
constexpr int32_t Delete = 16;  // a record is deleted
constexpr int32_t Print = 128;  // a record is printed
// The value with which a document object takes its container's bits.
constexpr int32_t Inherit = -1;
}  // namespace audit

// Rights bits of a user on a form or object type (URights) are the data
// server's: ds::right (components/dataserver/core/rights.h).

// The user's tool rights (DataProgramValues::UserToolRights).
namespace toolright {
constexpr int32_t SaveForms = 1;      // save form definitions
constexpr int32_t ModifyReports = 2;  // modify reports
}  // namespace toolright

// Window kinds of a form (FormInfo::fType, FormObject::How).
namespace formkind {
constexpr int32_t None = 0;       // a descriptor built from a form row
constexpr int32_t List = 1;
constexpr int32_t Document = 2;
constexpr int32_t MultiSheet = 4;
constexpr int32_t Report = 8;
constexpr int32_t Information = 32;
// Whether a stored kind is one of the five; others become List.
constexpr bool isKnown(int32_t kind)
{
    return kind == List || kind == Document || kind == MultiSheet || kind == Report || kind == Information;
}
}  // namespace formkind

// Bits of a form row's sys_flags.
namespace formflag {
constexpr int32_t NoUpdate = 1;   // the form is read-only
constexpr int32_t NoDelete = 2;   // its records may not be deleted
}  // namespace formflag

// GetLayoutType of a participant that owns a whole layout (a data window,
// the document sheet).
constexpr int32_t WholeLayout = 32;

// Menu types of a window's functions menu (InitFuncMgr): which server
// functions it shows, by their "showinmenu" bits.
namespace funcmenu {
constexpr int None = 0;       // no server functions (a cache-mode window)
constexpr int Document = 1;   // the document windows
constexpr int List = 2;       // the list window
constexpr int All = -1;       // every function shown in a menu (a sheet of the multi-sheet window)
}  // namespace funcmenu

// Command categories of EnableCommands (bit sets).
namespace category {
constexpr int32_t Navigation = 1;     // navigation, find, select all, edit
constexpr int32_t FilterOrder = 2;    // filter and order
constexpr int32_t ImportExport = 4;   // import and export
constexpr int32_t NewAndCurrency = 8; // currency views, new record, edit
constexpr int32_t Functions = 16;     // the functions menu's state (also with 1 or 32)
constexpr int32_t ListFind = 32;      // find, filter and order of a list; never part of All
constexpr int32_t RowFilters = 64;    // row filters of a document's rows
constexpr int32_t General = ~int32_t(127);   // any bit from 128 up: record, view, print, report, tools
constexpr int32_t All = -1;           // every category but ListFind
constexpr int32_t EditToggle = -128;  // after the edit toggle: the general group only
}  // namespace category

// Refresh messages of the grids (the refresh queues of a script run).
namespace gridmsg {
constexpr int Refresh = 5;
constexpr int RefreshRow = 6;
}  // namespace gridmsg

}  // namespace qel::doc
