// SubCommands: the header's named sub-commands (IQELDoc.Execute), one small
// handler each, found by name in any case.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

class QELHeader;

namespace header {

struct HeaderContext;

class SubCommands {
public:
    using Handler = bool (*)(HeaderContext& context, Variant& param);
    // The handler of a sub-command; null when the header has none of that name.
    static Handler find(const QString& name);
    // The header's cells as an HTML table (#RRGGBB colours, escaped texts).
    static QString copyAsHtml(const QELHeader& header);

    // The typed requests of the header (docinterfaces.h); the sub-commands of the same meaning run them.
    static void clearCacheAddNew(HeaderContext& ctx);
    static void focusFirst(HeaderContext& ctx);
    static void focusLast(HeaderContext& ctx);
    static void restoreFocus(HeaderContext& ctx);
    static void applyLanguage(HeaderContext& ctx, int language);

private:
    struct Entry {
        const char* name;
        Handler run;
    };
    static const Entry table[];

    static bool beforeNewByOld(HeaderContext& ctx, Variant& v);
    static bool onAddNew(HeaderContext& ctx, Variant& v);
    static bool copyHtml(HeaderContext& ctx, Variant& v);
    static bool clearCacheAddNewCmd(HeaderContext& ctx, Variant& v);
    static bool activeCell(HeaderContext& ctx, Variant& v);
    static bool refused(HeaderContext& ctx, Variant& v);
    static bool initLayoutScript(HeaderContext& ctx, Variant& v);
    static bool executeLayoutScript(HeaderContext& ctx, Variant& v);
    static bool addFirst(HeaderContext& ctx, Variant& v);
    static bool show(HeaderContext& ctx, Variant& v);
    static bool setCurrencyMode(HeaderContext& ctx, Variant& v);
    static bool setValueTexts(HeaderContext& ctx, Variant& v);
    static bool docCurrency(HeaderContext& ctx, Variant& v);
    static bool filterBySel(HeaderContext& ctx, Variant& v);
    static bool focusToFirst(HeaderContext& ctx, Variant& v);
    static bool focusToLast(HeaderContext& ctx, Variant& v);
    static bool fieldsList(HeaderContext& ctx, Variant& v);
    static bool refreshLayout(HeaderContext& ctx, Variant& v);
    static bool activeObject(HeaderContext& ctx, Variant& v);
    static bool setBookmark(HeaderContext& ctx, Variant& v);
    static bool reloadCell(HeaderContext& ctx, Variant& v);
    static bool setLanguage(HeaderContext& ctx, Variant& v);
    static bool forceEdit(HeaderContext& ctx, Variant& v);
    static bool clearHeaderData(HeaderContext& ctx, Variant& v);
    static bool newCreditByOld(HeaderContext& ctx, Variant& v);
    static bool attachPropHandler(HeaderContext& ctx, Variant& v);
    static bool restoreFocusCmd(HeaderContext& ctx, Variant& v);
    static bool allowForceEdit(HeaderContext& ctx, Variant& v);
};

}  // namespace header
}  // namespace qel
