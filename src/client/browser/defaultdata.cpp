/*
 * Writes the script text that fills a new document with the rows now in the sheets. script() goes
 * through the registered row objects and wraps the text of each in a With block, while rows()
 * turns one cache into AddNew, field lines and Update. For a row with linked "Next" rows, rows()
 * calls itself one level down. The caches are moved while they are read, so a cursor that stood on
 * a row is put back afterwards.
 */
#include "client/browser/defaultdata.h"

#include "client/browser/browserrules.h"
#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/header/headerrules.h"
#include "shared/textutil.h"

namespace qel::browser {

namespace cp = ds::cacheprop;

DefaultData::DefaultData(QELBug& bug, const SheetData& data, QELDocObject& doc) : m_bug(bug), m_data(data), m_doc(doc)
{
}

QString DefaultData::script()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.DefaultDataScript"));
    return p.run(QString(), [&] {
        QString text;
        const auto entries = m_data.entries();
        for (const auto& [key, data] : entries) {
            const QString part = rows(data->Data(), data, true);
            // Sheets that give no text get no With block. This check also covers a null cache, for
            // which rows() returns an empty text, before Data() is dereferenced below.
            if (part.isEmpty())
                continue;
            text += QStringLiteral("\tWith Doc.DataObject(") + text::QuoteString(data->Data()->TypeName())
                  + QStringLiteral(")\r\n") + part + QStringLiteral("\r\n\tEnd With\r\n");
        }
        return text;
    });
}

QString DefaultData::rows(const ds::CachePtr& cache, const SDObjectPtr& data, bool top)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.BrowserDefaultDataScript"));
    return p.run(QString(), [&]() -> QString {
        if (!cache)
            return QString();
        // Only the sheets' own rows are tested against the head record's link. The nested "Next"
        // rows come in with top false and are written without this test.
        if (top) {
            const auto link = m_data.headLinkOf(m_doc.DataOB(), data);
            if (!link)
                return QString();
            const SDObjectPtr head = m_doc.DataOB();
            const bool document = docsupport::isDocumentType(head->Data()->TypeName());
            const int32_t both = ds::fieldattr::RowsLink | ds::fieldattr::Owned;
            // A document head needs just the DocRows attribute. Any other head needs RowsLink and
            // Owned together, hence the comparison with the whole mask: a test for nonzero would
            // accept either one alone.
            const bool written = document ? (link->attributes & ds::fieldattr::DocRows) != 0
                                          : (link->attributes & both) == both;
            if (!written)
                return QString();
        }
        const QString table = cache->TypeName();
        if (m_doc.isReport() && table.endsWith(QLatin1String("Row"), Qt::CaseInsensitive))
            return QString();
        // The rows are written wherever the cache stands; a cache without rows writes nothing.
        if (!cache->isOpen() || cache->RecordCount() == 0)
            return QString();
        // A bookmark is taken only when the cursor stands on a row. Otherwise there is no place to
        // return to, and the cursor stays at the end after the loop.
        const bool onRow = !cache->isEOF() && !cache->isBOF();
        const Variant at = onRow ? cache->Bookmark() : Variant();
        QString text;
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext()) {
            // Rows marked deleted are still met while moving through the cache and have to be
            // skipped here.
            if (cache->GetProp(cp::Deleted).isTrue())
                continue;
            QString rowText;
            bool added = false;
            // AddNew is written with the first value found, so a row holding only unset or
            // excluded fields adds no empty row. A row with one value gives AddNew, that value's
            // line and Update.
            const auto addNew = [&] {
                if (!added)
                    rowText += QStringLiteral("\t\t.AddNew\r\n");
                added = true;
            };
            for (const ds::FieldDef& f : cache->fieldDefs()) {
                if (f.kind == ds::FieldKind::Column) {
                    if (!writtenAsDefault(f.name))
                        continue;
                    const auto expr = defaultValueExpr(valueKindOf(cache, f), cache->Field(f.name));
                    // No expression means the value is unset, such as 0, an empty text or False,
                    // and the field is left out of the script.
                    if (!expr)
                        continue;
                    addNew();
                    rowText += header::defaultDataLine(f.name, *expr);
                } else if (f.kind == ds::FieldKind::Link && (f.attributes & ds::fieldattr::Reference)) {
                    if (!keyWrittenAsDefault(f.linkColumn))
                        continue;
                    const Variant id = cache->Field(f.linkColumn);
                    // A key of 0 links to nothing, so it is treated like Null and Empty.
                    if (id.isNull() || id.isEmpty() || id.toDouble() == 0)
                        continue;
                    addNew();
                    rowText += header::defaultDataLine(f.linkColumn, id.toText());
                } else if (f.kind == ds::FieldKind::Link && (f.attributes & ds::fieldattr::RowsLink)) {
                    // Only a "Next" link in a table whose name ends in "Row" is followed, and only
                    // if CompletionType is filled. The fieldIndex test comes first so that Field
                    // is not asked for a column the cache lacks. Nested calls pass no data object,
                    // which ends the recursion after one level.
                    if (!sameName(f.name, QStringLiteral("Next")) || !table.endsWith(QLatin1String("Row"), Qt::CaseInsensitive)
                        || !data || cache->fieldIndex(QStringLiteral("CompletionType")) < 0
                        || cache->Field(QStringLiteral("CompletionType")).toText().isEmpty())
                        continue;
                    const SDObjectPtr next = data->GetCache(QStringLiteral("Next"));
                    const QString part = next ? rows(next->Data(), nullptr, false) : QString();
                    if (part.isEmpty())
                        continue;
                    rowText += QStringLiteral("\t\tWith Doc.CachedRows(\"") + table + QStringLiteral("\", \"Next\")\r\n")
                             + part + QStringLiteral("\r\n\t\tEnd With\r\n");
                }
            }
            // Update is written only to close an AddNew written above, so the two stay paired.
            if (added)
                rowText += QStringLiteral("\t\t.Update\r\n");
            text += rowText;
        }
        if (onRow)
            cache->setBookmark(at);
        return text;
    });
}

ValueKind DefaultData::valueKindOf(const ds::CachePtr& cache, const ds::FieldDef& f)
{
    // Tested before the numbered properties, so a field of this type is written as True or left
    // out, even if it also reports itself as a number.
    if (f.daoType == 1)
        return ValueKind::YesNo;
    if (fieldProp(cache, f.name, ds::fieldprop::IsNumber).isTrue())
        return ValueKind::Number;
    if (fieldProp(cache, f.name, ds::fieldprop::IsText).isTrue())
        return ValueKind::Text;
    if (fieldProp(cache, f.name, ds::fieldprop::IsDate).isTrue())
        return ValueKind::Date;
    // A field that fits none of the kinds gets no line, since defaultValueExpr gives no expression
    // for Other.
    return ValueKind::Other;
}

}  // namespace qel::browser
