/*
 * Turns table and field definitions into XML bytes and back. Reading finds the root element and
 * then descends by callbacks: readChildren walks the children of the current element and hands
 * each to readTable, which walks its own children with readField. A callback has to leave the
 * reader at the end of its element, or the walk takes a wrong end tag for its own. A failure at
 * either depth comes back as false and ends in one result without tables but with a line number.
 */
#include "admin/tables/field_file.h"

#include "components/dataserver/core/user_columns.h"
#include "components/dataserver/core/field_types.h"

#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <algorithm>

namespace qel::admin::tables {

namespace {

bool isUserField(const QString& name)
{
    return ds::usercolumns::isFieldColumn(name);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool sameName(QStringView a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Reads the children of the current element: calls onElement for each child
// element (which must consume it); false on any other node but blank text
// (textLine: where text that is not blank starts).
template <typename F>
bool readChildren(QXmlStreamReader& xml, bool& hadChild, int& textLine, F onElement)
{
    hadChild = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // Set for an element the callback merely skips as well, so a named table holding
            // nothing but unknown elements still counts as having a child.
            hadChild = true;
            if (!onElement())
                return false;
            break;
        case QXmlStreamReader::EndElement:
            // The callbacks consume their own end tags, so this one belongs to the element whose
            // children are read.
            return true;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace()) {
                // The line of the text's first mark, not of its end.
                const QStringView text = xml.text();
                qsizetype first = 0;
                while (first < text.size() && text[first].isSpace())
                    ++first;
                textLine = static_cast<int>(xml.lineNumber() - text.mid(first).count(QLatin1Char('\n')));
                return false;
            }
            break;
        default:
            // An XML comment between the elements ends up here too and makes the file unusable.
            return false;
        }
    }
    return false;
}

}  // namespace

QByteArray FieldFile::write(const std::vector<FileTable>& tables)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("qelfields"));
    for (const FileTable& table : tables) {
        xml.writeStartElement(QStringLiteral("table"));
        xml.writeAttribute(QStringLiteral("name"), table.name);
        for (const FileField& f : table.fields) {
            const QString type = ds::fieldTypeFileText(f.typeCode);
            xml.writeEmptyElement(QStringLiteral("field"));
            xml.writeAttribute(QStringLiteral("name"), f.name);
            xml.writeAttribute(QStringLiteral("type"), type);
            if (type == QLatin1String("dbText"))
                xml.writeAttribute(QStringLiteral("size"), QString::number(f.size));
            if (f.index)
                xml.writeAttribute(QStringLiteral("index"), QStringLiteral("plain"));
            // The name decides which of the two attributes a field can have. An empty one is left
            // out and reads back as an empty string.
            if (isUserField(f.name)) {
                if (!f.caption.isEmpty())
                    xml.writeAttribute(QStringLiteral("caption"), f.caption);
            } else if (!f.link.trimmed().isEmpty()) {
                xml.writeAttribute(QStringLiteral("link"), f.link.trimmed());
            }
            xml.writeAttribute(QStringLiteral("NewByOld"), boolText(f.newByOld));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Line breaks inside values are written as references, so every bare
    // line feed here ends a line.
    out.replace("\n", "\r\n");
    return out;
}

FieldFile::ReadResult FieldFile::read(const QByteArray& bytes)
{
    ReadResult result;
    QXmlStreamReader xml(bytes);
    // Tables read so far are dropped, so a failed result never carries part of a file. The line is
    // where the reader stands now, at least 1.
    auto fail = [&]() {
        result.tables.clear();
        result.ok = false;
        result.line = static_cast<int>(std::max<qint64>(1, xml.lineNumber()));
        return result;
    };

    // Passes over what may stand before the root, such as the XML declaration. Empty input gives
    // an invalid token at once and fails.
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
        if (xml.tokenType() == QXmlStreamReader::Invalid)
            return fail();
    }
    if (!xml.isStartElement() || !sameName(xml.name(), "qelfields"))
        return fail();

    bool tookPart = false;
    int nameless = 0;  // the line of a table element without a name
    int textLine = 0;  // the line of text among the elements
    auto readField = [&](FileTable& table) {
        const QXmlStreamAttributes attrs = xml.attributes();
        // Checked before the required attributes: a field with a name alone is passed over, while
        // one with a name and a size but no type makes the whole file fail.
        if (!sameName(xml.name(), "field") || attrs.size() < 2) {
            xml.skipCurrentElement();
            return !xml.hasError();
        }
        if (!attrs.hasAttribute(QLatin1String("name")) || !attrs.hasAttribute(QLatin1String("type")))
            return false;
        FileField f;
        f.name = attrs.value(QLatin1String("name")).toString();
        const QString type = attrs.value(QLatin1String("type")).toString();
        f.typeCode = ds::fieldTypeFromFileText(type);
        if (sameName(type, "dbText")) {
            bool ok = false;
            const int size = attrs.value(QLatin1String("size")).toInt(&ok);
            // A missing size is an empty text and fails the conversion. The range is that of a
            // signed 16-bit number; 0 and negative sizes within it pass here and are replaced
            // below.
            if (!ok || size < -32768 || size > 32767)
                return false;
            f.size = size;
        }
        // Applies to every type that has a size, also one other than dbText, whose size attribute
        // was not read and is still 0.
        if (ds::fieldTypeHasSize(f.typeCode) && (f.size <= 0 || f.size > ds::kUserTextMax))
            f.size = ds::kUserTextMax;
        f.index = sameName(attrs.value(QLatin1String("index")), "plain");
        f.caption = attrs.value(QLatin1String("caption")).toString();
        f.link = attrs.value(QLatin1String("link")).toString();
        // A missing attribute counts as true; a present one is true only for "True", letter case
        // aside.
        f.newByOld = !attrs.hasAttribute(QLatin1String("NewByOld"))
                     || sameName(attrs.value(QLatin1String("NewByOld")), "True");
        table.fields.push_back(std::move(f));
        // Moves to the field's end tag, as readChildren expects, and ignores whatever the field
        // contains.
        xml.skipCurrentElement();
        return !xml.hasError();
    };
    auto readTable = [&]() {
        const QXmlStreamAttributes attrs = xml.attributes();
        if (!sameName(xml.name(), "table") || attrs.isEmpty()) {
            xml.skipCurrentElement();
            return !xml.hasError();
        }
        FileTable table;
        // Taken before the children are read, because the reader's line moves on with them.
        const int startLine = static_cast<int>(xml.lineNumber());
        const bool named = attrs.hasAttribute(QLatin1String("name"));
        table.name = attrs.value(QLatin1String("name")).toString();
        bool hadChild = false;
        if (!readChildren(xml, hadChild, textLine, [&]() { return readField(table); }))
            return false;
        if (!hadChild)
            return true;  // an empty table element is passed over
        // Only a missing attribute counts as nameless; name="" gets through.
        if (!named) {
            nameless = startLine;
            return false;
        }
        tookPart = true;
        result.tables.push_back(std::move(table));
        return true;
    };
    bool hadChild = false;
    if (!readChildren(xml, hadChild, textLine, readTable) || !hadChild || !tookPart) {
        fail();
        // The reader may have moved past the cause, so a line noted for a nameless table or for
        // stray text replaces the one fail() set.
        if (nameless || textLine)
            result.line = nameless ? nameless : textLine;
        return result;
    }
    // The rest is read to the end because damage after the root's end tag, such as a second root
    // element, shows only then.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return fail();
    result.ok = true;
    return result;
}

void FieldFile::removeExisting(std::vector<FileTable>& tables,
    const std::function<bool(const QString& table, const QString& field)>& exists)
{
    for (FileTable& t : tables)
        std::erase_if(t.fields, [&](const FileField& f) { return exists(t.name, f.name); });
    // Also removes tables that had no fields to begin with.
    std::erase_if(tables, [](const FileTable& t) { return t.fields.empty(); });
}

}  // namespace qel::admin::tables
