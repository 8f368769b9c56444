/*
 * Builds, stores, finds and runs the Basic text that gives a new record its default values. Save,
 * delete and the named part of a fill share one query, templates(), so a template is identified by
 * object type plus name within FilterType 1. A run lends the document's script collection a
 * temporary script and takes it out again. A fill can run two texts in a row, the form's system
 * template and then the named one, so the second works on what the first has left.
 */
#include "client/scripting/defaultdata.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/scripting/docscripts.h"
#include "client/scripting/scriptrun.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/textutil.h"

namespace qel::scripting {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kProcedure = QStringLiteral("FillCellsWithDefaultData");
const QString kRunKey = QStringLiteral("###");
constexpr int kTemplateFilterType = 1;

// The type's templates, and with a name only that one; names and types are bound values.
ds::CachePtr templates(QELDataGlobals& session, const QString& objectType, const QString& name = QString())
{
    QString filter = QStringLiteral("QELType=") + text::SQLQuote(objectType) + QStringLiteral(" And FilterType=") +
                     QString::number(kTemplateFilterType);
    // Null and empty differ here: a null name drops the condition and selects the type's templates
    // of any name, an empty one that is not null still filters by Name.
    if (!name.isNull())
        filter += QStringLiteral(" And Name=") + text::SQLQuote(name);
    return session.GetIQELObject(QStringLiteral("GRFilter"), QStringLiteral("ID"), filter);
}

ScriptCollectionPtr collectionOf(QELDocObject& doc)
{
    // The script owner's set wins over the document's own. The answer is null when there is no
    // set, when it is not a DocumentScriptSet, or when its collection has been released.
    const DocObjectPtr owner = doc.ScriptOB();
    const auto set = std::dynamic_pointer_cast<DocumentScriptSet>((owner ? *owner : doc).scripts());
    return set ? set->collection() : nullptr;
}

QString objectTypeOf(QELDocObject& doc)
{
    const SDObjectPtr data = doc.DataOB();
    return data ? data->OType() : QString();
}
}  // namespace

QString defaultDataScript(const QString& header, const QString& rows, const QString& cacheType)
{
    // The type is compared without regard to case. With a header, rows and the type "vdbalancedoc"
    // the text holds the header and Doc.RefreshHeader, but neither the rows nor
    // Doc.RefreshBrowser.
    const bool withRows = !rows.isEmpty() && cacheType.compare(QLatin1String("VDBalanceDoc"), Qt::CaseInsensitive) != 0;
    QString text = QStringLiteral("Function ") + kProcedure + kCrLf;
    if (!header.isEmpty())
        text += header;
    if (withRows)
        text += rows;
    if (!header.isEmpty())
        text += QStringLiteral("\tDoc.RefreshHeader") + kCrLf;
    if (withRows)
        text += QStringLiteral("\tDoc.RefreshBrowser") + kCrLf;
    text += QStringLiteral("\t") + kProcedure + QStringLiteral(" = True") + kCrLf;
    text += QStringLiteral("end function") + kCrLf;
    return text;
}

bool runDefaultData(ScriptCollection& scripts, const QString& text, bool noError)
{
    const auto manager = scripts.manager();
    const ScriptPtr script = manager ? scripts.add(kRunKey) : nullptr;
    if (!script)
        return false;
    script->source = text.trimmed();
    script->location.isLoaded = true;
    script->location.readOnly = true;   // the text is never written back
    // The flags are showError, noError and noLog. What the function answers is not looked at, so
    // true from here means that a run was made, not that the template succeeded.
    evaluate(*manager, *script, kProcedure, RunFlags{false, noError, false});
    scripts.remove(script);
    return true;
}

bool fillCellsWithDefaultData(QELDocObject& doc, bool fromMenu, const QString& setName)
{
    const ScriptCollectionPtr scripts = collectionOf(doc);
    const DataGlobalsPtr session = doc.GData();
    if (!scripts || !session)
        return false;
    bool ran = false;
    // Stays 0 unless the system template's row is found. With STemplateID 12 and a DefaultData
    // that names row 12, the comparison further down keeps that text from running twice.
    int32_t systemId = 0;
    if (const FormInfoPtr info = doc.FInfo(); info && info->stored().STemplateID != 0) {
        const ds::CachePtr row = session->GetIQELObject(QStringLiteral("GRFilter"), QString(),
                                                        QStringLiteral("ID=") + QString::number(info->stored().STemplateID));
        if (row && row->RecordCount() > 0) {
            row->MoveFirst();
            systemId = info->stored().STemplateID;
            ran = runDefaultData(*scripts, row->Field(QStringLiteral("Termsdescription")).toText(), true);
        }
    }
    const QString name = fromMenu ? setName : doc.DefaultData;
    if (name.isEmpty())
        return ran;
    const ds::CachePtr row = templates(*session, objectTypeOf(doc), name);
    if (row && row->RecordCount() > 0) {
        row->MoveFirst();
        // The run stands to the left of the "or", so it takes place even when the system template
        // has already set ran.
        if (row->Field(QStringLiteral("ID")).toLong() != systemId)
            ran = runDefaultData(*scripts, row->Field(QStringLiteral("Termsdescription")).toText(), false) || ran;
    }
    return ran;
}

bool saveDefaultData(QELDataGlobals& session, const QString& objectType, const QString& name, const QString& text,
                     const std::function<bool()>& confirmOverwrite)
{
    const ds::CachePtr row = templates(session, objectType, name);
    if (!row)
        return false;
    if (row->RecordCount() > 0) {
        // A caller that passes no question cannot overwrite: the missing callback counts as a
        // refusal and the stored row stays as it is.
        if (!confirmOverwrite || !confirmOverwrite())
            return false;
        row->MoveFirst();
    } else {
        row->AddNew();
    }
    row->setField(QStringLiteral("FilterType"), Variant(kTemplateFilterType));
    row->setField(QStringLiteral("Name"), Variant(name));
    row->setField(QStringLiteral("QELType"), Variant(objectType));
    row->setField(QStringLiteral("Termsdescription"), Variant(text));
    row->Update();
    return true;
}

bool deleteDefaultData(QELDocObject& doc, const QString& name)
{
    const DataGlobalsPtr session = doc.GData();
    if (!session || name.isEmpty())
        return false;
    // This comes before the row is looked up, so the document forgets the name even when no such
    // template is stored and the answer is false.
    if (doc.DefaultData.compare(name, Qt::CaseInsensitive) == 0)
        doc.DefaultData.clear();
    const ds::CachePtr row = templates(*session, objectTypeOf(doc), name);
    if (!row || row->RecordCount() == 0)
        return false;
    row->MoveFirst();
    row->Delete();
    return true;
}

}  // namespace qel::scripting
