// Folder records: keys, names per language with their fall-backs, and the
// keyed ordered collection.
#include "client/navigator/treeobject.h"

#include "support/qstring_print.h"

#include "platform/error.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::nav;

namespace {

TEST(NavTreeObject, KeysKeepServerAndFolderApart)
{
    EXPECT_EQ(folderKey(12, 1), QStringLiteral("_12_1"));
    EXPECT_EQ(folderKey(0, 2), QStringLiteral("_0_2"));
    // Without a separator both would be "_111".
    EXPECT_NE(folderKey(1, 11), folderKey(11, 1));
    EXPECT_NE(rootNodeKey(1), rootNodeKey(11));
}

// One row of the name table. The three names go in under lang::English, lang::Estonian and
// lang::Identifiers, asked is the language requested and shown the text expected back. An empty
// string stands for a name that is not filled in.
struct NameCase {
    const char* what;
    const char* english;
    const char* estonian;
    const char* neutral;
    bool userFolder;
    int asked;
    const char* shown;
};

TEST(NavTreeObject, NameInALanguageFallsBackAndNeverShowsABlank)
{
    const NameCase cases[] = {
        {"own language", "Sales", "Müük", "", false, lang::Estonian, "Müük"},
        {"user folders in capitals", "Sales", "Müük", "", true, lang::Estonian, "MÜÜK"},
        {"missing language: English", "Sales", "Müük", "", false, lang::Latvian, "Sales"},
        {"Lithuanian is never filled", "Sales", "Müük", "", false, lang::Lithuanian, "Sales"},
        {"neutral entry before English", "Sales", "", "QEL (demo)", false, lang::Latvian, "QEL (demo)"},
        {"no English: another language", "", "Müük", "", true, lang::English, "MÜÜK"},
        {"no name at all", "", "", "", false, lang::English, ""},
        {"out of range asks the fall-backs", "Sales", "", "", false, 42, "Sales"},
    };
    // A fresh record for each row keeps names of an earlier row from answering for a later one.
    // The texts pass through fromUtf8 because "Müük" holds letters outside ASCII.
    for (const NameCase& c : cases) {
        TreeObject r;
        r.NotQELNode = c.userFolder;
        r.setLanguageText(lang::English, QString::fromUtf8(c.english));
        r.setLanguageText(lang::Estonian, QString::fromUtf8(c.estonian));
        r.setLanguageText(lang::Identifiers, QString::fromUtf8(c.neutral));
        EXPECT_EQ(r.LanguageText(c.asked), QString::fromUtf8(c.shown)) << c.what;
    }
}

// Lists the keys in the collection's own order, so comparing the list checks positions as well as
// membership.
QStringList keysOf(const TreeObjects& c)
{
    QStringList keys;
    for (const auto& [key, record] : c.items())
        keys << key;
    return keys;
}

TEST(NavTreeObjects, OrderedKeyedCollection)
{
    TreeObjects c;
    EXPECT_EQ(c.Item(QStringLiteral("_1_1")), nullptr);
    EXPECT_EQ(qeltest::errorOf([&] { c.Remove(QStringLiteral("_1_1")); }), err::InvalidProcedureCall);

    c.Add(QStringLiteral("_1_1"));
    c.Add(QStringLiteral("_2_1"));
    // Adding a key twice raises an error instead of replacing the record, and the count stays at
    // 2.
    EXPECT_EQ(qeltest::errorOf([&] { c.Add(QStringLiteral("_1_1")); }), err::KeyAlreadyExists);
    EXPECT_EQ(c.Count(), 2);

    auto moved = std::make_shared<TreeObject>();
    // The last argument names the record to insert behind, so "_3_1" lands between "_1_1" and
    // "_2_1" rather than at the end.
    EXPECT_TRUE(c.AddAfter(moved, QStringLiteral("_3_1"), QStringLiteral("_1_1")));
    EXPECT_EQ(keysOf(c), (QStringList{"_1_1", "_3_1", "_2_1"}));
    // A missing after-key or a key already there leave the collection as it was.
    EXPECT_FALSE(c.AddAfter(std::make_shared<TreeObject>(), QStringLiteral("_4_1"), QStringLiteral("_9_1")));
    // Unlike Add, AddAfter reports a duplicate key by returning false, without raising an error.
    EXPECT_FALSE(c.AddAfter(std::make_shared<TreeObject>(), QStringLiteral("_2_1"), QStringLiteral("_1_1")));
    EXPECT_EQ(keysOf(c), (QStringList{"_1_1", "_3_1", "_2_1"}));

    // Positions count from 1. With three records, 2 is the one just inserted, while 0 and 4 lie
    // outside and give null.
    EXPECT_EQ(c.Item(2), moved);
    EXPECT_EQ(c.Item(0), nullptr);
    EXPECT_EQ(c.Item(4), nullptr);
    // InsertObject answers with the record just before the given key: for "_3_1" that is the first
    // one, and for the first key there is none, hence null.
    EXPECT_EQ(c.InsertObject(QStringLiteral("_3_1")), c.Item(1));
    EXPECT_EQ(c.InsertObject(QStringLiteral("_1_1")), nullptr);

    c.Remove(QStringLiteral("_3_1"));
    EXPECT_EQ(keysOf(c), (QStringList{"_1_1", "_2_1"}));
}

}  // namespace
