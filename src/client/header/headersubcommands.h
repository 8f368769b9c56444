// SubCommands: the header's named sub-commands (IQELDoc.Execute), one small
// handler each, found by name in any case.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

class QELHeader;

namespace header {

class SubCommands {
public:
    using Handler = bool (*)(QELHeader& header, Variant& param);
    // The handler of a sub-command; null when the header has none of that name.
    static Handler find(const QString& name);
    // The header's cells as an HTML table (#RRGGBB colours, escaped texts).
    static QString copyAsHtml(const QELHeader& header);

private:
    struct Entry {
        const char* name;
        Handler run;
    };
    static const Entry table[];

    static bool beforeNewByOld(QELHeader& h, Variant& v);
    static bool onAddNew(QELHeader& h, Variant& v);
    static bool copyHtml(QELHeader& h, Variant& v);
    static bool clearCacheAddNew(QELHeader& h, Variant& v);
    static bool activeCell(QELHeader& h, Variant& v);
    static bool refused(QELHeader& h, Variant& v);
    static bool initLayoutScript(QELHeader& h, Variant& v);
    static bool executeLayoutScript(QELHeader& h, Variant& v);
    static bool addFirst(QELHeader& h, Variant& v);
    static bool show(QELHeader& h, Variant& v);
    static bool setCurrencyMode(QELHeader& h, Variant& v);
    static bool setValueTexts(QELHeader& h, Variant& v);
    static bool docCurrency(QELHeader& h, Variant& v);
    static bool filterBySel(QELHeader& h, Variant& v);
    static bool focusToFirst(QELHeader& h, Variant& v);
    static bool focusToLast(QELHeader& h, Variant& v);
    static bool fieldsList(QELHeader& h, Variant& v);
    static bool refreshLayout(QELHeader& h, Variant& v);
    static bool activeObject(QELHeader& h, Variant& v);
    static bool setBookmark(QELHeader& h, Variant& v);
    static bool reloadCell(QELHeader& h, Variant& v);
    static bool setLanguage(QELHeader& h, Variant& v);
    static bool forceEdit(QELHeader& h, Variant& v);
    static bool clearHeaderData(QELHeader& h, Variant& v);
    static bool newCreditByOld(QELHeader& h, Variant& v);
    static bool attachPropHandler(QELHeader& h, Variant& v);
    static bool restoreFocus(QELHeader& h, Variant& v);
    static bool allowForceEdit(QELHeader& h, Variant& v);
};

}  // namespace header
}  // namespace qel
