// The translator: a window in which the captions of one open form (its list
// columns, header labels and row-sheet columns) are edited in every language
// at once, with suggestions from the glossary and the program's own texts.
// Apply puts the texts into the open window, Save also saves the form, and
// the table travels to and from a spreadsheet as a tab-separated file.
//
// clsTranslator is the object scripts and the main window create by the name
// "QELTranslator.clsTranslator": Connect(Database, User), FormName,
// FormIndex, TextTable (a Basic array from 1 of arrays of 11 texts), Show;
// its events UpdateStrings(Success) and OnExit reach the main window as C++
// callbacks. It takes the session's names, never a password.
#pragma once

#include "components/layout/layoutstrings.h"
#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>

class QTableWidget;
class QPushButton;

namespace qel {

// Ids of the translator's texts.
namespace translatortext {
constexpr int Title = 1413;          // "Translator - %1"
constexpr int FirstColumn = 1414;    // 1414..1423 the column headers (Section .. Finnish)
constexpr int Apply = 1424;
constexpr int Save = 1425;
constexpr int Export = 1426;
constexpr int Import = 1427;
constexpr int Close = 1428;
constexpr int RowDiffers = 1429;     // %1 row, %2 expected, %3 found
constexpr int RowsMissing = 1430;    // %1 row, %2 expected
constexpr int RowsExtra = 1431;      // %1 row, %2 found
constexpr int FileUnreadable = 1432; // %1 file, %2 line
constexpr int FileUnwritable = 1433; // %1 file, %2 reason
constexpr int FileKind = 1434;       // the file dialog's type
constexpr int WindowClosed = 1435;
constexpr int NotSheetLayout = 1436;
}  // namespace translatortext

// The message for a refused table, in the user's language.
QString captionMismatchText(const layout::CaptionMismatch& m);

// Suggestions for one cell of the caption table: the program's texts whose
// English text is the row's English caption (or base text), then the
// glossary's terms found as whole words in the row's base, Estonian or
// English text, each in the cell's language.
class TranslationHints {
public:
    // English, Estonian, Latvian, Finnish.
    void addTerm(const QStringList& texts);
    void addText(const QStringList& texts);
    // The glossary (data/texts/glossary.tsv) and the client's text table.
    static const TranslationHints& program();
    static TranslationHints fromGlossary(const QByteArray& glossary);

    QStringList suggestions(const QStringList& row, int column) const;

private:
    std::vector<QStringList> m_terms;
    std::vector<QStringList> m_texts;
    QHash<QString, std::vector<int>> m_textsByEnglish;
};

class TranslatorWindow : public QDialog {
    Q_OBJECT
public:
    struct Host {
        // Apply the table into the open form; false when it was refused (shown).
        std::function<bool(const layout::CaptionTable&)> apply;
        // Apply and save the form.
        std::function<bool(const layout::CaptionTable&)> save;
        // A file to write (save) or read; empty when cancelled. Tests answer it.
        std::function<QString(QWidget*, bool save)> chooseFile;
        // A refusal or failure for the user. Tests answer it.
        std::function<void(QWidget*, const QString&)> message;
    };

    TranslatorWindow(Host host, const TranslationHints& hints, QWidget* parent = nullptr);

    void setForm(const QString& name, const layout::CaptionTable& table);
    // The table with the edits made.
    layout::CaptionTable table() const;
    QTableWidget* grid() const { return m_grid; }
    const TranslationHints& hints() const { return m_hints; }

    bool exportTo(const QString& path);
    bool importFrom(const QString& path);

private:
    void retitle();
    void say(const QString& text);

    Host m_host;
    const TranslationHints& m_hints;
    QString m_formName;
    QTableWidget* m_grid = nullptr;
};

class clsTranslator : public Object {
public:
    static constexpr const char* ProgId = "QELTranslator.clsTranslator";
    clsTranslator();
    ~clsTranslator() override;

    void Connect(const QString& database, const QString& user);
    QString database() const { return m_database; }
    QString user() const { return m_user; }
    QString FormName;
    QString FormIndex;
    layout::CaptionTable textTable;
    // Shows the window over the current table (made at the first call).
    void Show();
    TranslatorWindow* window() const { return m_window; }

    // Events: the edited texts are to go into the form (Success set by the
    // handler), to be saved with the form, the window closed.
    std::function<void(bool& success)> UpdateStrings;
    std::function<void(bool& success)> SaveForm;
    std::function<void()> OnExit;
    // What the window asks of the program (files, messages); the default
    // uses Qt's file dialog and the message box.
    std::function<QString(QWidget*, bool save)> chooseFile;
    std::function<void(QWidget*, const QString&)> message;

    static Variant tableToVariant(const layout::CaptionTable& table);
    static layout::CaptionTable tableFromVariant(const Variant& value);

protected:
    const MemberTable* memberTable() const override;

private:
    bool raise(const std::function<void(bool&)>& event, const layout::CaptionTable& table);

    QString m_database;
    QString m_user;
    QPointer<TranslatorWindow> m_window;
};

// Makes "QELTranslator.clsTranslator" creatable by name.
void registerTranslator();

}  // namespace qel
