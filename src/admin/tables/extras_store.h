// The rows of the extras page: option rows (QELMOption) of the external
// article sources ("PLUGINS.ExtArticle") and of the stored scripts' settings
// ("SCRIPTS.Internal"), read and written through one record cache of the
// data server, and the names of the stored scripts (QELScript). The client
// reads these rows when it loads its article sources and scripts.
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace qel::admin {

class AdminDatabase;

namespace extras {

// The kinds of item, as the kind list keeps them.
constexpr int ArticleSource = 1;
constexpr int UserScript = 2;

inline const QString ArticleCategory = QStringLiteral("PLUGINS.ExtArticle");
inline const QString ScriptCategory = QStringLiteral("SCRIPTS.Internal");

// The kind of a category (letter case aside); 0 for any other.
int kindOf(const QString& category);
// The category written for a kind.
QString categoryOf(int kind);
// The text a new item of the kind starts with (CR LF after every line).
QString templateText(int kind);

struct Row {
    int32_t id = 0;
    QString category;
    QString name;
    QString value;
};

struct Script {
    int32_t id = 0;
    QString name;
};

class ExtrasStore {
public:
    explicit ExtrasStore(AdminDatabase& db);

    // Opens the option-row cache and answers its rows by category and name.
    // Throws what the server raises.
    std::vector<Row> load();
    // Opens the script cache and answers the scripts by name.
    std::vector<Script> loadScripts();
    // Lets go of both caches (the database is about to close).
    void release();
    bool isOpen() const { return m_rows != nullptr; }

    // The row of an ID; nothing when it is gone or the cache is released.
    std::optional<Row> find(int32_t id);
    // Writes a row (id 0: a new one) and answers it as stored; nothing when
    // the row is gone. The name is written only when given. A refusal is
    // raised; the cache is read again first, so nothing half written stays.
    std::optional<Row> save(int32_t id, const QString& category, const std::optional<QString>& name, const QString& value);
    // Deletes the row; false when it is gone. A refusal is raised.
    bool remove(int32_t id);

private:
    ds::CachePtr openRows();
    bool moveTo(int32_t id);
    Row current();

    AdminDatabase& m_db;
    ds::CachePtr m_rows;
    ds::CachePtr m_scripts;
};

}  // namespace extras
}  // namespace qel::admin
