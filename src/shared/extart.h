// External article sources: a source's definition (features text of an
// option row of category "PLUGINS.ExtArticle") read into field maps, the
// article plug-in's searches, and the copy of a found article into the
// target register.
//
//   [DataSource]   Name (the price file: the plug-in's "DataSource"),
//                  QFields (its "Fields")
//   [Field#n]      Source, DispName, Display, search, Query, QELLink,
//                  Target ("Table.Field" for a linked row), TargetFields,
//                  TargetValues, TargetCriteria, Value, Alter ("+" stands
//                  for the source value)
//
// The copy writes only target fields the register has (checked against its
// fields), every value bound; the look-up of an article copied before
// quotes its values.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "shared/pluginobject.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel {

namespace fieldkind {
constexpr int32_t Criteria = 1;
constexpr int32_t Query = 2;
constexpr int32_t Display = 4;
constexpr int32_t QELLink = 8;
constexpr int32_t Linked = 16;
}  // namespace fieldkind

class clsFieldMap {
public:
    QString Key, SrcName, TgtName, SrcDisp, TgtDisp, Alter, Value;
    int32_t Kind = 0;
    QString LinkFields, LinkValues, LinkCriteria;

    bool isCriteriaField() const { return Kind & fieldkind::Criteria; }
    bool isQueryField() const { return Kind & fieldkind::Query; }
    bool isDisplayField() const { return Kind & fieldkind::Display; }
    bool isQELLinkField() const { return Kind & fieldkind::QELLink; }
    bool isLinkedField() const { return Kind & fieldkind::Linked; }
    void setFlag(int32_t bit, bool on) { Kind = on ? (Kind | bit) : (Kind & ~bit); }

    // The value through Alter: every "+" replaced by it; the value itself
    // when Alter is empty.
    QString altered(const QString& value) const;
};

class clsExtArt {
public:
    // Reads the definition and hands the plug-in "DataSource" and "Fields".
    void Create(const PlugInPtr& plugIn, const QString& definition);

    const std::vector<clsFieldMap>& Fields() const { return m_fields; }
    // The keys of the maps whose Kind has any bit of kind, joined by ",".
    QString FieldList(int32_t kind) const;

    // The rows found (at most maxRecords), or nothing.
    ds::CachePtr search(const QString& criteria, const QString& order, int32_t maxRecords);
    // The ID of the found row's article in the target register: the one
    // copied before (by the QELLink fields) or a new one; 0 when nothing
    // was copied. bookmark: Empty for the result's current row.
    int32_t AddItem(const std::shared_ptr<ds::QELServ>& server, const QString& targetType, const Variant& bookmark);

    // The look-up condition of the found row's article ("" without link fields).
    QString linkCondition(ds::QELObjCache& found) const;

    const PlugInPtr& plugIn() const { return m_plugIn; }
    const ds::CachePtr& result() const { return m_result; }

private:
    PlugInPtr m_plugIn;
    std::vector<clsFieldMap> m_fields;
    ds::CachePtr m_result;
};

// A text between apostrophes with its apostrophes doubled.
QString sqlQuoted(const QString& text);

}  // namespace qel
