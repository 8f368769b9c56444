// The user-interface text table: every fixed text of the program by numeric
// id and language, looked up with English fallback and "%1".."%n"
// substitution. The rows live in data/texts as tab-separated text and travel
// inside the program as a resource.
#pragma once

#include "shared/buttontexts.h"
#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>
#include <vector>

namespace qel {

// Language codes of the suite.
namespace lang {
constexpr int Identifiers = 2;   // database identifiers (translation only)
constexpr int English = 3;
constexpr int Estonian = 4;
constexpr int Russian = 5;
constexpr int Latvian = 6;
constexpr int Lithuanian = 7;
constexpr int Finnish = 8;
}  // namespace lang

// The lines of the tab-separated text formats (the text tables, Qt's texts)
// that hold cells: without a byte order mark, line ends, comment lines ("#")
// and empty lines; each with its line number (from 1) and its cells as
// written. `count` is the number of lines, where an error of the whole file
// (no header) stands.
struct TextLine {
    int number = 0;
    QStringList cells;
};
struct TextLines {
    std::vector<TextLine> lines;
    int count = 0;
};
TextLines textLines(const QByteArray& data);

// A table of texts by id (1..maxId) and language (3..8), read from the
// tab-separated data format:
//   - lines starting with "#" are comments; the first other line is the
//     header "id", then one column per language named en, et, ru, lv, lt, fi;
//   - each further line is one row: the id, then the texts in header order;
//   - inside a text, "\t", "\n", "\r" and "\\" stand for tab, line feed,
//     carriage return and backslash; leading and trailing blanks are kept.
class TextTable {
public:
    struct Row {
        int id = 0;
        QString texts[6];   // index = language code - 3
    };

    explicit TextTable(int maxId = 0) : m_maxId(maxId) {}

    // Reads the rows of the data format with their cells as written (no
    // fallback to English). Returns false and an error text ("line N: ...") on
    // a malformed file, an id above maxId (when not 0) or an id given twice;
    // rows read so far are kept.
    static bool readRows(const QByteArray& data, std::vector<Row>* rows, QString* error = nullptr, int maxId = 0);

    // Parses the data format into the table (with the fallback of add).
    // Returns false and an error text as readRows; rows read so far are kept.
    bool parse(const QByteArray& data, QString* error = nullptr);
    bool loadFile(const QString& path, QString* error = nullptr);

    // Stores one row; texts of languages other than English that are empty
    // take the English text (the fallback is made when the table is filled).
    void add(int id, const QString& english, const QString& estonian, const QString& latvian,
             const QString& finnish);
    void addRow(const Row& row);

    bool hasRow(int id) const;
    // The stored cell; empty when the id or language is out of range.
    QString cell(int language, int id) const;
    std::vector<Row> rows() const;   // the filled rows in id order
    int maxId() const { return m_maxId; }

    static QString escape(const QString& text);
    static QString unescape(const QString& field, bool* ok = nullptr);
    static int languageOfColumn(const QString& name);   // "en" -> 3, ...; 0 when unknown
    static QString columnOfLanguage(int language);

private:
    int m_maxId;
    std::vector<Row> m_rows;   // index = id; id 0 unused
    std::vector<bool> m_filled;
};

// The client's table (ids 2..843) and its lookup.
class UIStrings {
public:
    static constexpr int FirstId = 2;
    static constexpr int LastId = 843;
    // Further fixed texts of the program, beyond the numbered table.
    static constexpr int ExtraFirstId = 1001;
    static constexpr int ExtraLastId = 3999;

    // Fills the table from the built-in rows (the table and the further
    // texts). Called once at start-up, before any text is shown; later calls
    // do nothing while the table has rows.
    static void InitUIStrings();
    // The text of an id, or the given English text when the table has no row
    // for it (code that must speak before the table is filled, and tests).
    static QString textOr(int id, const QString& english);
    // Replaces the table (tests, and the translation tools); a table without
    // rows is as none, which InitUIStrings fills.
    static void setTable(const TextTable& table);
    static const TextTable& table();

    // Stores one row, as the built-in rows are stored.
    static void AddUIString(int id, const QString& english, const QString& estonian, const QString& latvian,
                            const QString& finnish);

    // The current user-interface language (3..8); the default is Estonian.
    // A change is announced to every follower (languagenotice.h).
    static int UILanguage();
    static void setUILanguage(int language);
    // The language of the first start: the first of the system's interface
    // languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) that the program has,
    // English where it has none of them.
    static int systemLanguage();
    // The same rule over a list of locale names ("et_EE", "fi", "de-DE").
    static int languageOfLocales(const QStringList& uiLanguages);
    // The language a program starts in, the same rule for both programs: the
    // one stored at its last end (the setting "Language") when that is a
    // language number, else the system's (a first start).
    static int startLanguage(const QString& stored, int systemLanguage);
    // "ENG", "EST", "RUS", "LAT", "LIT", "FIN", or "" for another code.
    static QString languageCode(int language);

    // The text of an id in the current language, English when that one is
    // empty; "%1".."%n" replaced by the arguments, the highest number first.
    // Id 0 gives the code of the current language; ids outside 2..843 and
    // 1001..1999 give "". Never throws.
    static QString GetUIString(int id);
    static QString GetUIString(int id, const QStringList& args);
    static QString GetUIString(int id, std::initializer_list<Variant> args);

    // The substitution step on its own: "%<i+1>" replaced by args[i], from the
    // last argument down to the first.
    static QString substitute(QString text, const QStringList& args);
};

// The administration program's table (ids 1..469) and its lookup, where
// placeholders are "%s", filled in their order of appearance.
class AdminUIStrings {
public:
    static constexpr int FirstId = 1;
    static constexpr int LastId = 469;
    static constexpr int ExtraFirstId = 1001;
    static constexpr int ExtraLastId = 2999;

    // Fills the table from the built-in rows; later calls do nothing while
    // the table has rows (a table without rows set is as none).
    static void InitUIStrings();
    static void setTable(const TextTable& table);
    static const TextTable& table();

    // The program's language (3 English, 4 Estonian, further codes as the
    // client's); the default is Estonian.
    static int UILanguage();
    static void setUILanguage(int language);

    // The text of an id in the current language, English when that one is
    // empty; ids outside 1..469 and 1001..1999 give "". With arguments the text is cut at
    // every "%s" (without regard to case) and pieces and arguments are joined
    // alternately: a "%s" without an argument vanishes, arguments beyond the
    // last "%s" are appended. Without arguments the text comes back as it is.
    static QString GetUIString(int id, const QStringList& args = QStringList());

    // The "%s" step on its own.
    static QString fill(const QString& text, const QStringList& args);
};

}  // namespace qel
