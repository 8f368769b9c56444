/*
 * Carries one find from dialog to runner. The dialog is loaded from the searched part, the
 * window's memory and the stored option codes; once confirmed it is read back into plain choices,
 * which are then copied onto a runner. The memory ties the two halves together, because filling
 * records the codes it found and reading back compares with them to decide what to store. So
 * filling has to come before reading back, with the same memory.
 */
#include "client/search/windowfind.h"

#include "client/document/forminfo.h"
#include "client/search/findcodes.h"
#include "client/search/finddialog.h"
#include "client/search/findrunner.h"
#include "client/search/findtexts.h"
#include "components/dataserver/server/connection.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>

namespace qel::search {

namespace {

constexpr int32_t DatabaseServer = 2;   // the database kind of a server (PostgreSQL)

// No session, another kind of server, no connection or an Error from the read all give false, so
// the find opens without the option.
bool favorStartOfField(QELDocObject& doc)
{
    const DataGlobalsPtr session = doc.GData();
    if (!session || session->DBType() != DatabaseServer || !session->QELConnect())
        return false;
    try {
        return switchOn(session->QELConnect()->ReadOption(0, QStringLiteral("General"),
                                                          QStringLiteral("FavorSearchByStartOfField"),
                                                          Variant(QStringLiteral("False")))
                            .toText());
    } catch (const Error&) {
        reportIgnoredError();   // no option: the stored match stands
        return false;
    }
}

}  // namespace

// --- stored codes ----------------------------------------------------------------------------------------

FindOptions::FindOptions(QELDocObject& doc, const FindPart& part) : m_doc(doc)
{
    // Missing form info counts as zeros: form 12 with shortcut 3 gives "12.3", no info gives
    // "0.0".
    const FormInfoPtr info = doc.FInfo();
    m_suffix = QString::number(info ? info->FormID() : 0) + QLatin1Char('.') + QString::number(info ? info->SCID() : 0);
    // The first match wins: a local find ignores the mode, and a header part keeps its own key
    // even with listWindow set.
    if (part.localFind) {
        m_prefix = QStringLiteral("Local");
        m_filter = QStringLiteral("FindFilterRow.");
    } else if (part.mode == findmode::Header) {
        m_filter = QStringLiteral("FindFilterHead.");
    } else if (part.listWindow) {
        m_filter = QStringLiteral("FindFilter.");
    } else if (part.mode == findmode::Browser) {
        m_filter = QStringLiteral("FindFilterBrow.");
    } else if (part.mode == findmode::List) {
        m_filter = QStringLiteral("FindFilterList.");
    }
}

int FindOptions::read(const QString& key) const
{
    // A stored negative number passes through unchanged, so callers test for below zero and not
    // for -1 alone.
    bool ok = false;
    const int code = m_doc.ReadUserOption(QLatin1String(Section), key).trimmed().toInt(&ok);
    return ok ? code : -1;
}

void FindOptions::write(const QString& key, int code) const
{
    m_doc.WriteUserOption(QLatin1String(Section), key, Variant(code));
}

// --- the window's find -----------------------------------------------------------------------------------

void WindowFind::fill(FindDialog& dialog, QELDocObject& doc, const FindPart& part, FindMemory& memory)
{
    dialog.setTitleText(part.localFind ? findtext::FindInRows : findtext::Find);
    dialog.setMode(part.mode);
    dialog.InitFilter();
    dialog.setServerID(part.serverID);
    dialog.setOB(part.rows);
    dialog.CellArray(part.cells);
    dialog.FindField(part.currentExpr);
    // The last text comes back only for the field it was used on; on another field the current
    // cell's text is offered.
    const bool sameField = !memory.lastField.isEmpty()
                           && dialog.FieldExpr().compare(memory.lastField, Qt::CaseInsensitive) == 0;
    dialog.setFindText(sameField ? memory.lastText : part.currentText);

    const FindOptions options(doc, part);
    const int direction = options.read(options.directionKey());
    int match = options.read(options.matchKey());
    // The option is read once per memory and then kept. With it on and no match confirmed, a
    // stored -1, AnyPart or 4 opens as Start, while another stored match stays.
    if (!part.localFind) {
        if (!memory.favorStart)
            memory.favorStart = favorStartOfField(doc);
        constexpr int unsetMatch = 4;   // an old stored code of no match
        if (*memory.favorStart && !memory.matchConfirmed
            && (match < 0 || match == findmatch::AnyPart || match == unsetMatch))
            match = findmatch::Start;
    }
    const QString filterKey = options.filterKey();
    const int filter = filterKey.isEmpty() ? 0 : std::max(options.read(filterKey), 0);
    // Recorded after the change to Start but before -1 gives way to a default, so a Start the user
    // leaves alone is not stored as a choice.
    memory.shownDirection = direction;
    memory.shownMatch = match;
    memory.shownFilter = filter;
    dialog.setDirection(direction < 0 ? finddir::All : direction);
    dialog.setFindFilter(filter);
    dialog.setMatchMode(match < 0 ? findmatch::AnyPart : match);
}

FindChoices WindowFind::takeChoices(const FindDialog& dialog, QELDocObject& doc, const FindPart& part,
                                    FindMemory& memory)
{
    FindChoices c;
    c.field = dialog.FieldExpr();
    c.text = dialog.FindTxt();
    c.direction = dialog.Direction();
    c.match = dialog.MatchMode();
    c.filter = dialog.FindFilter();
    c.cell = dialog.Cell();
    const FindOptions options(doc, part);
    if (part.localFind) {
        // The local row find keeps its three codes after every find.
        options.write(options.matchKey(), c.match);
        options.write(options.directionKey(), c.direction);
        options.write(options.filterKey(), c.filter);
    } else {
        if (c.direction != memory.shownDirection)
            options.write(options.directionKey(), c.direction);
        if (c.match != memory.shownMatch) {
            options.write(options.matchKey(), c.match);
            // Ends the change to Start for later fills with this memory, so a user who picked
            // AnyPart over a shown Start keeps it.
            memory.matchConfirmed = true;
        }
        if (c.filter != memory.shownFilter && !options.filterKey().isEmpty())
            options.write(options.filterKey(), c.filter);
    }
    memory.lastField = c.field;
    // The box's own text is kept, not c.text, so the next dialog repeats what was typed even where
    // FindTxt() rewrote it.
    memory.lastText = dialog.textBox()->text();
    return c;
}

std::optional<FindChoices> WindowFind::ask(FindDialog& dialog, QELDocObject& doc, const FindPart& part,
                                           FindMemory& memory)
{
    fill(dialog, doc, part, memory);
    // Cancelling leaves the options and the last field and text alone, though fill() has already
    // updated the shown codes.
    if (!dialog.Show())
        return std::nullopt;
    return takeChoices(dialog, doc, part, memory);
}

void WindowFind::prepare(FindRunner& runner, const FindChoices& choices, const DocObjectPtr& doc,
                         const Variant& bookmark, const SDObjectPtr& rows)
{
    runner.Action = rows ? FindRunner::FindInRows : FindRunner::Find;
    runner.OB = doc;
    runner.DataOB = rows;
    runner.FindField = choices.field;
    runner.FindText = choices.text;
    runner.FindDir = choices.direction;
    runner.FindMatch = choices.match;
    runner.FindFilter = choices.filter;
    runner.CI = choices.cell;
    runner.Bookmark = bookmark;
}

FindDialog& WindowFind::localFindDialog()
{
    // The QPointer turns null when Qt deletes the dialog, so a later call makes a new one instead
    // of using a dead pointer.
    static QPointer<FindDialog> dialog;
    if (!dialog) {
        dialog = new FindDialog;
        dialog->setWindowTitle(UIStrings::GetUIString(findtext::FindInRows));
        // Tied to aboutToQuit because a widget has to be gone before the application object is.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    }
    return *dialog;
}

}  // namespace qel::search
