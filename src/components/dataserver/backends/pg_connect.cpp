#include "components/dataserver/backends/pg_connect.h"

#include <QtCore/QByteArray>

#include <libpq-fe.h>

namespace qel::ds::pg {

pg_conn* connectWith(const std::vector<std::pair<QString, QString>>& params, bool expandDbname)
{
    // libpq takes two arrays of C strings, each ended by a null.
    std::vector<QByteArray> keys, values;
    for (const auto& [k, v] : params) {
        keys.push_back(k.toUtf8());
        values.push_back(v.toUtf8());
    }
    std::vector<const char*> k, v;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    return PQconnectdbParams(k.data(), v.data(), expandDbname ? 1 : 0);
}

}  // namespace qel::ds::pg
