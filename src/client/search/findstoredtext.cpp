/*
 * Looks for the stored form in three places and stops at the first that answers: the cell's own
 * value list, the list the document's scripts gave the field, and the data map's translation of
 * identifiers. The cell's list therefore wins over a script list for the same field. A text that
 * none of them answers for is returned unchanged.
 */
#include "client/search/findstoredtext.h"

#include "client/data/datamap.h"
#include "client/document/cellvalue.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "shared/uistrings.h"

namespace qel::search {

namespace {

// The value of a shown text in a list; nullopt when the list does not show it.
std::optional<QString> valueIn(const layout::ValueItems* list, const QString& text)
{
    if (!list || list->count() == 0)
        return std::nullopt;
    // An Empty or Null key counts as "not shown", so the caller goes on to its next source instead
    // of searching for an empty value.
    const Variant value = list->keyOf(text);
    if (value.isEmpty() || value.isNull())
        return std::nullopt;
    return value.toText();
}

const layout::ValueItems* scriptListOf(QELDocObject& doc, const QString& field)
{
    // Field names match without regard to case, and the first list that carries the name is used.
    for (const ObjectPtr& o : docScriptValueTexts(doc)) {
        const auto* list = dynamic_cast<const layout::ValueItems*>(o.get());
        if (list && list->text(layout::ValueItems::Name).compare(field, Qt::CaseInsensitive) == 0)
            return list;
    }
    return nullptr;
}

}  // namespace

QString storedFindText(QELDocObject* doc, const ObjectPtr& cell, const QString& field, const QString& text,
                       int16_t serverID)
{
    const auto* info = dynamic_cast<const layout::CellInfo*>(cell.get());
    if (info) {
        if (auto v = valueIn(info->listItems().get(), text))
            return *v;
    }
    if (doc) {
        if (auto v = valueIn(scriptListOf(*doc, field), text))
            return *v;
    }
    if (info && info->tempCType() == celltype::Structure && !text.isEmpty())
        return QELDataMap::instance().Translate(text, UIStrings::UILanguage(), lang::Identifiers, serverID).toText();
    return text;
}

}  // namespace qel::search
