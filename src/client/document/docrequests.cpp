// The defaults of IQELDoc's typed requests: each asks the participant's
// sub-command of the same meaning, with the parameter its callers gave it.
#include "client/document/docinterfaces.h"

namespace qel {

namespace {

// The parameter goes in as a starting value and comes back as the answer, since Execute may
// overwrite it. The result of Execute is dropped, so for a command that leaves the parameter alone
// the caller gets its starting value back; each request therefore passes the value it wants as
// default.
Variant ask(IQELDoc& part, const char* command, Variant param)
{
    part.Execute(QString::fromLatin1(command), param);
    return param;
}

// For commands answered by the result of Execute itself; anything written into the parameter is
// lost. Without an argument the command receives the missing marker, which is not the same as an
// Empty Variant.
bool tell(IQELDoc& part, const char* command, Variant param = Variant::missing())
{
    return part.Execute(QString::fromLatin1(command), param);
}

}  // namespace

Variant IQELDoc::rowBookmark()
{
    return ask(*this, "getRowBookmark", Variant());
}

void IQELDoc::setRowBookmark(const Variant& bookmark)
{
    tell(*this, "setRowBookmark", bookmark);
}

bool IQELDoc::showBookmark(const Variant& bookmark)
{
    return tell(*this, "setBookmark", bookmark);
}

QString IQELDoc::rowFilter()
{
    return ask(*this, "getRowFilter", Variant()).toText();
}

QString IQELDoc::rowFilterStatus()
{
    return ask(*this, "getRowFilterStatus", Variant(QString())).toText();
}

int IQELDoc::selectedRowCount()
{
    // Zero is given twice: as the starting value for a command that writes nothing, and as the
    // fallback for an answer that is not a number.
    return int(ask(*this, "getSelRowCount", Variant::fromLong(0)).toLongOr(0));
}

void IQELDoc::clearCacheAddNew()
{
    tell(*this, "clearCacheAddNew");
}

bool IQELDoc::refreshAll()
{
    return tell(*this, "cmdViewRefreshAll");
}

void IQELDoc::focusFirst()
{
    tell(*this, "setFocusToFirst");
}

void IQELDoc::focusLast()
{
    tell(*this, "setFocusToLast");
}

void IQELDoc::restoreFocus()
{
    tell(*this, "RestoreFocus");
}

void IQELDoc::markRequiredSheet(const Variant& position)
{
    tell(*this, "setRequiredFieldsExist", position);
}

bool IQELDoc::hasOpenDropDown()
{
    return tell(*this, "CheckOpenCombos", Variant());
}

void IQELDoc::applyLanguage(const Variant& language)
{
    tell(*this, "setLanguage", language);
}

}  // namespace qel
