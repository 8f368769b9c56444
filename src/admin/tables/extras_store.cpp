/*
 * Holds the option rows of two categories and the stored scripts in two record caches and hands
 * them out as plain Row and Script values. load() has to come first: find, save and remove place
 * the cursor of the row cache it opened, then work on the record under that cursor. A refused
 * write or delete opens the row cache anew before the error goes on to the caller. After
 * release(), find and remove report the row as gone, while save throws.
 */
#include "admin/tables/extras_store.h"

#include "admin/shell/admin_database.h"
#include "components/dataserver/core/errors.h"
#include "platform/error.h"

#include <QtCore/QFile>

namespace qel::admin::extras {

namespace {

const QString kOptionTable = QStringLiteral("QELMOption");
const QString kScriptTable = QStringLiteral("QELScript");
// A record cache that reads and writes.
constexpr int kCacheMode = 4;

const QString kId = QStringLiteral("ID");
const QString kCategory = QStringLiteral("Category");
const QString kName = QStringLiteral("Name");
const QString kValue = QStringLiteral("OptValue");

}  // namespace

int kindOf(const QString& category)
{
    if (category.compare(ArticleCategory, Qt::CaseInsensitive) == 0)
        return ArticleSource;
    if (category.compare(ScriptCategory, Qt::CaseInsensitive) == 0)
        return UserScript;
    return 0;
}

QString categoryOf(int kind)
{
    // Any kind but UserScript gives the article category, 0 included, so a category that kindOf()
    // does not know is not kept on the way back.
    return kind == UserScript ? ScriptCategory : ArticleCategory;
}

QString templateText(int kind)
{
    QFile file(kind == UserScript ? QStringLiteral(":/admin/extras-user-script.txt")
                                  : QStringLiteral(":/admin/extras-article-source.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    // Carriage returns go first; otherwise a file with CR LF would come out as CR CR LF. Files
    // with LF and with CR LF so give the same text.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

ExtrasStore::ExtrasStore(AdminDatabase& db) : m_db(db) {}

ds::CachePtr ExtrasStore::openRows()
{
    const QString filter = QStringLiteral("%1 IN ('%2', '%3')").arg(kCategory, ArticleCategory, ScriptCategory);
    return ds::QELObjCache::openServer(m_db.server(), kOptionTable, QStringLiteral("Category, Name"), filter, QString(),
                                       kCacheMode);
}

std::vector<Row> ExtrasStore::load()
{
    // Dropped before the server is checked, so a load that throws leaves the store closed instead
    // of keeping the earlier rows.
    m_rows.reset();
    if (!m_db.server())
        throw Error(ds::err::NotConnected, QStringLiteral("QELAdmin66"), QString());
    m_rows = openRows();
    std::vector<Row> rows;
    for (m_rows->MoveFirst(); !m_rows->isEOF(); m_rows->MoveNext())
        rows.push_back(current());
    return rows;
}

std::vector<Script> ExtrasStore::loadScripts()
{
    m_scripts.reset();
    if (!m_db.server())
        throw Error(ds::err::NotConnected, QStringLiteral("QELAdmin66"), QString());
    m_scripts = ds::QELObjCache::openServer(m_db.server(), kScriptTable, kName, QString(), QString(), kCacheMode);
    std::vector<Script> scripts;
    for (m_scripts->MoveFirst(); !m_scripts->isEOF(); m_scripts->MoveNext())
        scripts.push_back({m_scripts->Field(kId).toLongOr(0), m_scripts->Field(kName).toText()});
    return scripts;
}

void ExtrasStore::release()
{
    m_rows.reset();
    m_scripts.reset();
}

bool ExtrasStore::moveTo(int32_t id)
{
    // For ID 42 the condition reads ID=42. A hit leaves the cursor on the row, and the callers'
    // field access and Delete() depend on that position.
    return m_rows && m_rows->Find(kId + QStringLiteral("=") + QString::number(id));
}

Row ExtrasStore::current()
{
    return {m_rows->Field(kId).toLongOr(0), m_rows->Field(kCategory).toText(), m_rows->Field(kName).toText(),
            m_rows->Field(kValue).toText()};
}

std::optional<Row> ExtrasStore::find(int32_t id)
{
    if (!moveTo(id))
        return std::nullopt;
    return current();
}

std::optional<Row> ExtrasStore::save(int32_t id, const QString& category, const std::optional<QString>& name, const QString& value)
{
    if (!m_rows)
        throw Error(ds::err::NotConnected, QStringLiteral("QELAdmin66"), QString());
    if (id == 0) {
        m_rows->AddNew();
    } else if (!moveTo(id)) {
        return std::nullopt;
    }
    try {
        m_rows->setField(kCategory, Variant(category));
        // Without a name the column is not touched, so an existing row keeps the one it has.
        if (name)
            m_rows->setField(kName, Variant(*name));
        m_rows->setField(kValue, Variant(value));
        m_rows->Update();
    } catch (const Error&) {
        // The cache as the database holds it, without the refused row.
        m_rows = openRows();
        throw;
    }
    // Read from the cache after Update, so the caller learns the ID of a new row; this relies on
    // the cursor standing on the written record.
    return current();
}

bool ExtrasStore::remove(int32_t id)
{
    if (!moveTo(id))
        return false;
    try {
        m_rows->Delete();
    } catch (const Error&) {
        m_rows = openRows();
        throw;
    }
    return true;
}

}  // namespace qel::admin::extras
