/*
 * Lets the user pick, name and delete the default-data sets of a document, and leaves building,
 * storing and deleting them to the scripting library. The public functions take the type from the
 * document's data object, read the saved names through its session and put the question through
 * the replaceable pair of functions in defaultDataUi. A cancelled question comes back as nullopt
 * and ends the action with false before anything is changed. A choice from the list is only noted
 * on the document; filling in the values is left to the code that reads it.
 */
#include "client/windows/commands/defaultdata_choosers.h"

#include "client/scripting/defaultdata.h"
#include "client/windows/commands/decisions.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/msgbox.h"
#include "shared/nameprompt.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"
#include "shared/buttontexts.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>

namespace qel::wincmd {

namespace {

constexpr int16_t kTextDefaultData = 410;        // "Default Data", the choosers' title
constexpr int16_t kTextDeleteDefaultData = 411;  // "Delete Default Data"
constexpr int16_t kTextSaveDefaultData = 412;    // "Save Default Data...", the name prompt's title
constexpr int16_t kTextOverwrite = 552;          // "The default data set already exists. Overwrite it?"
constexpr int kTemplateFilterType = 1;           // GRFilter rows of default-data sets
constexpr int16_t kTextOk = 4;                   // "&OK"

// A list to choose from, its buttons in the user's language; the text
// chosen, or nullopt when cancelled.
std::optional<QString> askItem(const QString& title, const QStringList& entries)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(title);
    dialog.setComboBoxItems(entries);
    dialog.setComboBoxEditable(false);
    // front() needs at least one entry; chooseFromList turns an empty list away before it gets
    // here.
    dialog.setTextValue(entries.front());
    dialog.setOkButtonText(UIStrings::GetUIString(kTextOk));
    dialog.setCancelButtonText(UIStrings::GetUIString(buttontext::Cancel));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = dialog.textValue().trimmed();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> chooseFromList(const QString& title, const QStringList& entries)
{
    // With nothing to offer no dialog appears, and the caller sees the same answer as for a
    // cancelled one.
    if (entries.isEmpty())
        return std::nullopt;
    return askItem(title, entries);
}

// The name prompt; the sets already saved are offered while typing.
std::optional<QString> askForName(const QString& title, const QStringList& existing)
{
    NamePrompt prompt(nameprompt::Kind::Name, QApplication::activeWindow());
    prompt.setWindowTitle(title);
    prompt.setKnownNames(existing);
    prompt.exec();
    const QString name = prompt.NameToSave().trimmed();
    // A name of blanks only is empty after trimming and counts as cancelled, even when the prompt
    // was confirmed.
    if (!prompt.Result() || name.isEmpty())
        return std::nullopt;
    return name;
}

QString objectTypeOf(QELDocObject& doc)
{
    // The data object can be null; the empty type then makes the callers give up early.
    const SDObjectPtr data = doc.DataOB();
    return data ? data->OType() : QString();
}

}  // namespace

DefaultDataUi& defaultDataUi()
{
    // Built on the first call and shared by the whole process through the reference, so a replaced
    // function stays in force until it is set back.
    static DefaultDataUi ui{chooseFromList, askForName};
    return ui;
}

QStringList defaultDataSets(QELDocObject& doc)
{
    QStringList names;
    const DataGlobalsPtr session = doc.GData();
    const QString type = objectTypeOf(doc);
    // Without a session or a type there is nothing to query; the empty list reads the same as a
    // type with no saved sets.
    if (!session || type.isEmpty())
        return names;
    // The type is a bound value, never part of the statement's text.
    const ds::CachePtr rows = session->GetIQELObject(
        QStringLiteral("GRFilter"), QStringLiteral("Name"),
        QStringLiteral("QELType=") + qel::text::SQLQuote(type) + QStringLiteral(" And FilterType=")
            + QString::number(kTemplateFilterType));
    if (!rows || rows->RecordCount() == 0)
        return names;
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
        names << rows->Field(QStringLiteral("Name")).toText();
    return names;
}

QStringList copyEntries()
{
    QStringList entries;
    for (int16_t id : {text::NewDataByOld, text::NewAmountByOld, text::NewAmountByQuantity, text::NewCreditByOld})
        entries << UIStrings::GetUIString(id);
    return entries;
}

bool showDefaultDataList(QELDocObject& doc, bool fromMenu)
{
    QStringList entries;
    // The copy entries need a document that permits copying and is not itself a new record. With
    // two saved sets the menu then has 4 + 2 = 6 entries, the copies first; otherwise only the two
    // sets.
    if (fromMenu && !doc.noAddNewByOld && !doc.isAddNew)
        entries << copyEntries();
    entries << defaultDataSets(doc);
    const std::optional<QString> chosen = defaultDataUi().choose(UIStrings::GetUIString(kTextDefaultData), entries);
    if (!chosen)
        return false;
    // From the menu the stored text may be a copy entry instead of a set's name; newFromMenuEntry
    // tells the two apart. The separate fields keep a menu choice from replacing DefaultData.
    if (fromMenu)
        doc.DefaultDataFromMenu = *chosen;
    else
        doc.DefaultData = *chosen;
    return true;
}

bool saveDefaultDataSet(QELDocObject& doc, const QString& headerScript, const QString& rowsScript)
{
    const DataGlobalsPtr session = doc.GData();
    const QString type = objectTypeOf(doc);
    // Checked before the prompt, so the user is not asked for a name that could not be stored.
    if (!session || type.isEmpty())
        return false;
    const std::optional<QString> name =
        defaultDataUi().askName(UIStrings::GetUIString(kTextSaveDefaultData), defaultDataSets(doc));
    if (!name)
        return false;
    const QString script = scripting::defaultDataScript(headerScript, rowsScript, type);
    // The overwrite question is handed over as a callback, because the scripting library finds out
    // whether the name is taken. Any answer other than Yes gives false.
    return scripting::saveDefaultData(*session, type, *name, script, [] {
        return docMsgBox(UIStrings::GetUIString(kTextOverwrite), msgstyle::YesNo | msgstyle::Question) == answer::Yes;
    });
}

bool deleteDefaultDataSet(QELDocObject& doc)
{
    const std::optional<QString> chosen =
        defaultDataUi().choose(UIStrings::GetUIString(kTextDeleteDefaultData), defaultDataSets(doc));
    // The && stops at a cancelled choice, so the delete runs only with a name, and its own result
    // is what the caller gets.
    return chosen && scripting::deleteDefaultData(doc, *chosen);
}

}  // namespace qel::wincmd
