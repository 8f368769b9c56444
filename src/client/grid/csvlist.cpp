/*
 * Completes names typed into a CSV-list cell and checks the ID lists of link forms.
 * typeAheadInEditor() asks typesAhead() whether the cell takes part, has typeAheadKey() turn the
 * key into a search prefix, calls the completion function it was given and rewrites the editor's
 * text and selection. The typed part is kept only in the editor, as the text before the selection.
 */
#include "client/grid/csvlist.h"

#include "client/document/dochooks.h"
#include "client/grid/gridconst.h"
#include "components/dataserver/core/registry_names.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/keys.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace qel::grid {

using layout::CellInfo;

LinkSource csvNames(const CellInfo& cell)
{
    LinkSource names;
    names.objectType = cell.text(CellInfo::ListShowTable);
    names.shownField = cell.text(CellInfo::ListShowField).isEmpty() ? QStringLiteral("ID")
                                                                     : cell.text(CellInfo::ListShowField);
    names.keyField = QStringLiteral("ID");
    names.filter = cell.text(CellInfo::ListFilter);
    names.valid = !names.objectType.isEmpty();
    return names;
}

bool typesAhead(int kind, const CellInfo& cell, const QString& text)
{
    // A completion replaces the editor's whole text, so a text with a comma is left out; the names
    // before the comma would be lost.
    return kind == celltype::CsvList && !cell.text(CellInfo::ListShowTable).isEmpty()
           && !text.contains(QLatin1Char(','));
}

bool typesAhead(const CellInfo& cell, const QString& text)
{
    return typesAhead(cell.editKind(), cell, text);
}

bool namesOnly(const CellInfo& cell)
{
    return cell.flag(CellInfo::ListOnly) || (cell.listItems() && cell.listItems()->count() > 0);
}

TypeAheadKey typeAheadKey(const QString& text, int start, QChar key)
{
    TypeAheadKey out;
    start = std::clamp(start, 0, int(text.size()));
    if (key == QChar(keys::vk::Back)) {
        // With "Berlin" shown and "lin" selected, start is 3 and Backspace searches for "Be": the
        // completed tail and one typed character go together.
        if (start > 1) {
            out.action = TypeAheadKey::Search;
            out.prefix = text.left(start - 1);
        } else if (start == 1) {
            out.action = TypeAheadKey::SelectAll;
        }
        return out;
    }
    if (key.unicode() > 31 && key.isPrint()) {
        out.action = TypeAheadKey::Search;
        // In the same state the key "g" searches for "Berg", since the selected tail is not part
        // of the typed text.
        out.prefix = text.left(start) + key;
    }
    return out;
}

std::optional<QString> csvCompletion(const ds::CachePtr& like, const CellInfo& cell, const QString& prefix,
                                     const ArchiveFilterOf& archiveOf)
{
    const LinkSource names = csvNames(cell);
    if (!like || !names.valid || prefix.isEmpty())
        return std::nullopt;
    try {
        const std::unique_ptr<LinkList> list = LinkList::open(like, names);
        if (!list)
            return std::nullopt;
        // The condition must be on the rows before find() runs, or a name it excludes could be
        // offered.
        if (archiveOf)
            applyArchiveCondition(list->cache(), archiveOf(names.objectType));
        const int row = list->find(prefix, 0);
        if (row < 0)
            return std::nullopt;
        return list->textAt(row);
    } catch (const Error&) {
        reportIgnoredError();
        return std::nullopt;
    }
}

bool typeAheadInEditor(QLineEdit* editor, const CellInfo& cell, int kind, QChar key, const Completion& complete)
{
    if (!editor || !typesAhead(kind, cell, editor->text()))
        return false;
    const QString before = editor->text();
    const int start = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    if (key == QLatin1Char(',')) {
        // A comma takes the completion shown and begins the next name.
        editor->deselect();
        editor->end(false);
        // False leaves the comma to the editor, which puts it at the end. With the tail still
        // selected it would overwrite the completion.
        return false;
    }
    const TypeAheadKey step = typeAheadKey(before, start, key);
    if (step.action == TypeAheadKey::Editor)
        return false;
    if (step.action == TypeAheadKey::SelectAll) {
        editor->selectAll();
        return true;
    }
    if (const auto found = complete ? complete(step.prefix) : std::nullopt) {
        // The name found, its part after the typed text selected.
        editor->setText(*found);
        // QLineEdit::setText() clears the modified flag, so it is set again for the edit to count
        // as a change.
        editor->setModified(true);
        // The negative length selects backwards and leaves the caret after the typed text: "Be"
        // finding "Berlin" gives start 6 and length -4, so "rlin" is selected and the caret stands
        // at 2.
        editor->setSelection(int(found->size()), int(step.prefix.size()) - int(found->size()));
        return true;
    }
    if (namesOnly(cell)) {
        // Only names of the list: the key is refused.
        docBeep();
        editor->setText(before);
        editor->setModified(true);
        // For a printable key this restores the selection: "x" typed after "Ber" in "Berlin" makes
        // the prefix 4 long, 4 - 1 - 6 = -3, and "lin" is selected again.
        editor->setSelection(int(before.size()), int(step.prefix.size()) - 1 - int(before.size()));
        return true;
    }
    // Nothing begins with it: the text is taken as typed.
    if (editor->hasSelectedText())
        docBeep();
    editor->setText(step.prefix);
    editor->setModified(true);
    return true;
}

std::optional<QString> chosenIdList(const Variant& id, const Variant& list)
{
    // A list that is not blank wins over the single ID.
    const bool hasList = !list.isMissing() && !list.isNull() && !list.isEmpty() && !list.toText().trimmed().isEmpty();
    const QString text = hasList ? list.toText() : (id.isMissing() || id.isNull() ? QString() : id.toText());
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        // An empty text splits into one empty part, which fails here and so ends as nothing
        // chosen.
        const qlonglong n = part.trimmed().toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            return std::nullopt;
        // Written anew from the number, so " 5, 007" becomes "5,7".
        out << QString::number(n);
    }
    if (out.size() == 1 && out.front() == QLatin1String("0"))
        return std::nullopt;   // nothing chosen
    return out.join(QLatin1Char(','));
}

}  // namespace qel::grid
