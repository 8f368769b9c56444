// Qt's own texts in the user's language: the file, font and print dialogs,
// the context menu of text boxes, the standard buttons of Qt's dialogs and the
// calendar's month and day names follow the program's language, not the
// system's. Qt's translations (Debian qt6-translations-l10n, "qtbase_<lang>")
// serve the languages they have; the program's own table
// (data/texts/qt-texts.tsv) holds a language Qt has none of (Estonian) and
// fills the texts Qt's files leave out.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QTranslator>

namespace qel {

// One language of the program's table of Qt texts, answering Qt's lookups.
// The data format: "#" comment lines, a header "context source comment"
// followed by language columns (et, lv, fi, ...), then one row per text;
// the cells unescaped as in the text tables ("\t", "\n", "\r", "\\").
class QtTextTable : public QTranslator {
    Q_OBJECT
public:
    explicit QtTextTable(QObject* parent = nullptr) : QTranslator(parent) {}

    // Reads the texts of `language` (lang::Estonian, ...) from the data
    // format; rows with an empty cell in its column are left to other
    // translators. False and "line N: ..." on a malformed file (a missing
    // header, a row of a wrong width, a bad escape, a text given twice).
    bool parse(const QByteArray& data, int language, QString* error = nullptr);
    int size() const { return int(m_texts.size()); }

    bool isEmpty() const override { return m_texts.isEmpty(); }
    // The text of the context and source with the comment Qt gives, else
    // the one without a comment (as Qt's own files answer); a null string
    // when the table has none, so the next translator is asked.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

private:
    QHash<QString, QString> m_texts;   // key: context, source and comment joined by U+001F
};

class QtTexts {
public:
    // Installs the translations of the current language now and again after
    // every change of the language (languagenotice.h). Later calls do nothing.
    static void follow();
    // Puts the translations of `language` in place of the previous ones:
    // Qt's file of the language where the system has one, then the
    // program's table over it. English needs none.
    static void install(int language);
    // The language installed last (0 before the first install).
    static int installed();

    // The locale of a language of the program (the calendar's month and day
    // names, its first day of the week): the system's locale when it speaks
    // that language (so its country stays), else the language in its own
    // country (English in the United Kingdom).
    static QLocale localeOf(int language);
    // The locale of the current language.
    static QLocale locale();

    // Qt's catalog name of a language ("qtbase_lv"); empty for English and
    // languages the program does not have.
    static QString qtCatalog(int language);
};

}  // namespace qel
