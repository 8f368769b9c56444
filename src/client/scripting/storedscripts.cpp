/*
 * Turns two kinds of database rows into script templates, with menu entries where a row has a menu
 * text. loadStoredScripts joins option rows to script rows by name, reads each option text through
 * ScriptOptions, filters by user and adds one template per context. loadMacros groups the step
 * rows by macro, has macroToScript write Basic source for them and adds that as a template. Both
 * hand rows with a menu text to addMenuEntry, which creates the menu item and notes its number.
 * Without a session both answer 0.
 */
#include "client/scripting/storedscripts.h"

#include "client/data/dataglobals.h"
#include "client/scripting/scriptconst.h"
#include "client/scripting/scriptman.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace qel::scripting {

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kUsers = QStringLiteral("Users");
const QString kGlobalContext = QStringLiteral("QEL");
const QString kOptionCategory = QStringLiteral("SCRIPTS.Internal");

// Trims and lower-cases both parts, so "Menu = x" under "[General]" is stored as "general/menu",
// where a lookup of "general" and "MENU" finds it. The constructor and the lookups must both build
// their keys here, or they would miss each other.
QString slot(const QString& section, const QString& key)
{
    return section.trimmed().toLower() + QLatin1Char('/') + key.trimmed().toLower();
}
}  // namespace

// Reads the text in one pass, with section holding the last header seen. Pairs before any header
// go under an empty section name. When a key comes twice in a section, the first value stays.
ScriptOptions::ScriptOptions(const QString& text)
{
    QString section;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        // The first "=" splits the line, so a value may hold further ones: "menu=a=b" gives the
        // key "menu" and the value "a=b". A result of -1 means no pair and 0 an empty key; both
        // are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = slot(section, line.left(eq));
        if (!m_values.contains(key))
            m_values.insert(key, line.mid(eq + 1).trimmed());
    }
}

QString ScriptOptions::value(const QString& section, const QString& key) const
{
    return m_values.value(slot(section, key));
}

bool ScriptOptions::has(const QString& section, const QString& key) const
{
    return m_values.contains(slot(section, key));
}

// The user's own entry is asked first, and "*" counts only when that entry is neither "0" nor "1".
// With "*=0" and "user1=1", user1 gets the script and other users do not; without a Users section
// everybody gets it.
bool ScriptOptions::allows(const QString& userName) const
{
    const QString own = value(kUsers, userName);
    if (own == QLatin1String("0"))
        return false;
    if (own == QLatin1String("1"))
        return true;
    return value(kUsers, QStringLiteral("*")) != QLatin1String("0");
}

QStringList ScriptOptions::tables() const
{
    QStringList result;
    // Splitting an empty value gives one empty part, which is dropped below, so a missing entry
    // ends as an empty list and not as a list with one empty name.
    for (const QString& name : value(kGeneral, QStringLiteral("Tables")).split(QLatin1Char(','))) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            result << trimmed;
    }
    return result;
}

namespace {
// The functions-menu entry and Programs-menu item of a template with a menu
// text. The first context of a row creates the item, the others share it.
// Items of the global context are shown and enabled; those of a document
// type wait for a window of the type to enable them (stored scripts are
// shown meanwhile, macros hidden).
void addMenuEntry(Script& script, const FunctionInfoPtr& info, const QString& context, QString& menuText,
                  int16_t& item, int16_t shift, int16_t keyCode)
{
    info->Caption = menuText;
    // The first context of a row creates the item; the others share it.
    if (item == 0)
        item = programsmenu::load(info->FuncName, menuText, shift, keyCode);
    // This also runs for the later contexts, so each FunctionInfo of a row carries the same item
    // number.
    info->CmdID = item;
    // Keeps the text before the first character of code 8, or all of it when there is none;
    // info->Caption holds the text uncut.
    script.caption = menuText.section(QChar(8), 0, 0);
    script.finfo = info;
    const bool global = context.compare(kGlobalContext, Qt::CaseInsensitive) == 0;
    // isMacroFunc must be set on info before this function is called, because it decides here
    // whether an item outside the global context starts hidden.
    programsmenu::show(item, global || !info->isMacroFunc);
    if (global)
        programsmenu::enable(item, true);
}
}  // namespace

// The option rows drive the loading: a script row without an option row of the same name, compared
// without case, gets no template. The answer counts templates and not scripts, so one script with
// "Tables=A,B" counts 2 when both can be added.
int loadStoredScripts(ScriptMan& manager, const QString& userName)
{
    QELDataGlobals* session = manager.session();
    if (!session)
        return 0;
    int added = 0;
    try {
        const ds::CachePtr scripts =
            session->GetIQELObject(QStringLiteral("QELScript"), QStringLiteral("Name"), QString(),
                                   QStringLiteral("ID, Name, FuncName"));
        const ds::CachePtr options = session->GetIQELObject(
            QStringLiteral("QELMOption"), QStringLiteral("Name"),
            QStringLiteral("Category='") + kOptionCategory + QLatin1Char('\''), QStringLiteral("Name, OptValue"));
        if (!scripts || !options || options->RecordCount() == 0)
            return 0;
        // The script rows by name, read once.
        struct Row {
            int32_t id;
            QString funcName;
        };
        // Keyed by lower-case name to match the lookup below. Where two names differ only in case,
        // the later row replaces the earlier one.
        QHash<QString, Row> rowByName;
        for (scripts->MoveFirst(); !scripts->isEOF(); scripts->MoveNext())
            rowByName.insert(scripts->Field(QStringLiteral("Name")).toText().toLower(),
                             Row{scripts->Field(QStringLiteral("ID")).toLong(),
                                 scripts->Field(QStringLiteral("FuncName")).toText()});
        for (options->MoveFirst(); !options->isEOF(); options->MoveNext()) {
            const QString name = options->Field(QStringLiteral("Name")).toText();
            const auto found = rowByName.constFind(name.toLower());
            if (found == rowByName.constEnd())
                continue;
            const ScriptOptions settings(options->Field(QStringLiteral("OptValue")).toText());
            if (!settings.allows(userName))
                continue;
            MenuCaption menu;
            // When parseMenuCaption turns the entry down, the whole script is left out, not just
            // its menu item. An accepted entry with an empty caption goes on and gives a template
            // without a menu.
            if (!parseMenuCaption(settings.value(kGeneral, QStringLiteral("menu")), menu))
                continue;
            // An empty FuncName falls back to the name as the option row spells it.
            const QString funcName = found->funcName.isEmpty() ? name : found->funcName;
            QStringList contexts = settings.tables();
            // Must be taken before the global context is appended, because afterwards the list is
            // never empty. It decides below whether the Document and Browser entries are read.
            const bool typeContexts = !contexts.isEmpty();
            if (!typeContexts)
                contexts << kGlobalContext;
            QString menuText = menu.caption;
            // Declared outside the context loop so that it survives from one context to the next:
            // "Tables=A,B" gives two templates but one menu item.
            int16_t item = 0;
            for (const QString& context : contexts) {
                ScriptPtr script = manager.scripts(context)->add(name);
                if (!script)
                    continue;
                // Notes only where the text is to be found, by table, row ID and column. The
                // source is not set here, which is why the query above asks for no more than ID,
                // Name and FuncName.
                script->location = ScriptLocation{QStringLiteral("QELScript"), found->id, QStringLiteral("Script"),
                                                  false, false};
                ++added;
                // Without a menu text the template is finished here: its name serves as the
                // caption, and it gets no FunctionInfo and no menu item.
                if (menuText.isEmpty()) {
                    script->caption = name;
                    continue;
                }
                auto info = std::make_shared<FunctionInfo>();
                info->ExtScriptName = name;
                info->setMode(settings.value(kGeneral, QStringLiteral("Mode")));
                // EditMode is applied after the mode and decides forceEdit.
                info->forceEdit = settings.value(kGeneral, QStringLiteral("EditMode")) == QLatin1String("1");
                info->FuncName = funcName;
                info->isExtScript = info->isScriptFunc = info->isDocument = info->isBrowser = true;
                // Both flags start as true. has() is asked first so that a missing entry keeps
                // that default, while an entry with any value other than "1" turns the flag off.
                // For a script without Tables these entries have no effect.
                if (typeContexts) {
                    if (settings.has(kGeneral, QStringLiteral("Document")))
                        info->isDocument = settings.value(kGeneral, QStringLiteral("Document")) == QLatin1String("1");
                    if (settings.has(kGeneral, QStringLiteral("Browser")))
                        info->isBrowser = settings.value(kGeneral, QStringLiteral("Browser")) == QLatin1String("1");
                }
                addMenuEntry(*script, info, context, menuText, item, menu.shift, menu.keyCode);
            }
        }
    } catch (const Error&) {
        qel::reportIgnoredError();
        // Loading ends quietly; what was loaded stays.
    }
    return added;
}

// ------------------------------------------------------------------ macros

int16_t macroShift(const QString& shiftText)
{
    // The letters may stand anywhere and in any order: "CS" gives 2 + 1 = 3, "cas" gives 7 and an
    // empty text 0.
    int16_t shift = 0;
    if (shiftText.contains(QLatin1Char('C'), Qt::CaseInsensitive))
        shift |= 2;
    if (shiftText.contains(QLatin1Char('S'), Qt::CaseInsensitive))
        shift |= 1;
    if (shiftText.contains(QLatin1Char('A'), Qt::CaseInsensitive))
        shift |= 4;
    return shift;
}

MacroTexts MacroTexts::current()
{
    // These texts are written into the generated source, so a change of language after loading
    // does not reach macros already made.
    return MacroTexts{UIStrings::textOr(textid::MacroError, QStringLiteral("Macro execution error.")),
                      UIStrings::textOr(textid::MacroStep, QStringLiteral("Step:"))};
}

namespace {
// A plain decimal number, written as the macro gave it; everything else is a text.
bool isPlainNumber(const QString& text)
{
    // "12" and "-3.50" match; "1,5", ".5", "+1" and "1e3" do not and become texts. The "$" would
    // also let a final line break through, so callers pass trimmed text.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

// A text as a Basic expression; lone CR or LF line breaks become CR LF
// first, so the expression stays on one line.
QString basicText(const QString& text)
{
    QString lines = text;
    // CR LF must be folded to LF before the lone CRs are replaced; the other way round, each pair
    // would turn into two breaks. "a\r\nb\rc" becomes "a\nb\nc" here and "a\r\nb\r\nc" on the next
    // line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text::TextToBasicExpr(lines);
}

class MacroWriter {
public:
    void line(int indent, const QString& text) { m_text += QString(indent, QLatin1Char(' ')) + text + QLatin1Char('\n'); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Writes the Basic lines of one PrintReport step. The selection is chosen when the macro runs: the
// current record's ID, or Doc.SelBookmarks when DocData has no Parent and more than one bookmark
// is selected. Without a condition, one PrintReport call takes the whole selection.
void printReportStep(MacroWriter& out, int32_t report, QString condition)
{
    // Jumps to the label macroToScript writes at the end. tStep has been set just before, so the
    // message names this step.
    if (report == 0) {
        out.line(2, QStringLiteral("Goto MacroErr"));
        return;
    }
    const QString r = QString::number(report);
    out.line(2, QStringLiteral("tSelection = DocData.Field(\"ID\")"));
    out.line(2, QStringLiteral("If DocData.Parent Is Nothing Then"));
    out.line(4, QStringLiteral("If Not (Doc.SelBookmarks Is Nothing) Then"));
    out.line(6, QStringLiteral("If Doc.SelBookmarks.Count>1 Then"));
    out.line(8, QStringLiteral("Set tSelection = Doc.SelBookmarks"));
    out.line(6, QStringLiteral("End If"));
    out.line(4, QStringLiteral("End If"));
    out.line(2, QStringLiteral("End If"));
    // The condition is the macro's own Basic code, kept on its line.
    condition.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A condition of nothing but blanks and line breaks becomes empty here, and the step prints
    // without a test.
    condition = condition.trimmed();
    const QString print = QStringLiteral("tResult = Doc.PrintReport(") + r + QStringLiteral(", tSelection)");
    if (condition.isEmpty()) {
        out.line(2, print);
        return;
    }
    // tSelection is an object only when several records are selected. Then the condition has to be
    // tested on each of them, so the loop moves DocData from bookmark to bookmark and afterwards
    // puts back the one saved in tBKM. Otherwise a single test on the current record is enough.
    out.line(2, QStringLiteral("If IsObject(tSelection) Then"));
    out.line(4, QStringLiteral("tBKM = DocData.Bookmark"));
    out.line(4, QStringLiteral("For Each tSelBKM In tSelection"));
    out.line(6, QStringLiteral("DocData.Bookmark = tSelBKM"));
    out.line(6, QStringLiteral("If ") + condition + QStringLiteral(" Then"));
    // Prints the one record by its ID; tSelection would print the whole selection again for each
    // record that meets the condition.
    out.line(8, QStringLiteral("tResult = Doc.PrintReport(") + r + QStringLiteral(", CLng(DocData.Field(\"ID\")))"));
    out.line(6, QStringLiteral("End If"));
    out.line(4, QStringLiteral("Next tSelBKM"));
    out.line(4, QStringLiteral("DocData.Bookmark = tBKM"));
    out.line(2, QStringLiteral("Else"));
    out.line(4, QStringLiteral("If ") + condition + QStringLiteral(" Then"));
    out.line(6, print);
    out.line(4, QStringLiteral("End If"));
    out.line(2, QStringLiteral("End If"));
}
}  // namespace

// Puts a fixed frame around the steps: the declarations, the error trap, the steps in the order of
// the vector, the Done part and the MacroErr part. A step with SortNo 10, action "SetValue",
// parameter "Qty" and value "5" becomes "tStep = 10" and a line that assigns 5 to the entry "Qty"
// of Doc.Values.
QString macroToScript(const std::vector<MacroStep>& steps, const QString& funcName, const MacroTexts& texts,
                      const std::function<int32_t(const QString& code)>& reportId)
{
    if (steps.empty())
        return QString();
    MacroWriter out;
    out.line(0, QStringLiteral("Public Function ") + funcName + QStringLiteral(" As Boolean"));
    out.line(2, QStringLiteral("Dim tResult As Boolean, tStep As Integer, tSelection As Variant, tBKM As Variant, "
                               "tSelBKM As Variant"));
    out.line(2, QStringLiteral("On Error Goto MacroErr"));
    for (const MacroStep& step : steps) {
        // Set ahead of the step's own lines so that MacroErr can tell which step failed. A step
        // with an action not handled below leaves only this line.
        out.line(2, QStringLiteral("tStep = ") + QString::number(step.sortNo));
        const QString action = step.action.trimmed();
        if (action.compare(QLatin1String("SetValue"), Qt::CaseInsensitive) == 0) {
            // " 12.5 " is written as the bare number 12.5, while "12,5" becomes a text expression.
            const QString value = isPlainNumber(step.value1.trimmed()) ? step.value1.trimmed()
                                                                       : basicText(step.value1.trimmed());
            out.line(2, QStringLiteral("Doc.Values(") + basicText(step.param.trimmed()) + QStringLiteral(")=") + value);
        } else if (action.compare(QLatin1String("PrintReport"), Qt::CaseInsensitive) == 0) {
            const QString code = step.param.trimmed();
            bool numeric = false;
            const int32_t id = code.toInt(&numeric);
            // "42" is taken as the report's ID without a lookup, and "INV1" goes to reportId. When
            // no reportId function was given, the report is 0, which makes the step jump to the
            // error label.
            printReportStep(out, numeric ? id : (reportId ? reportId(code) : 0), step.value1);
        }
    }
    out.line(0, QStringLiteral("Done:"));
    // A Basic function answers what is assigned to its own name, so this must be the name in the
    // header line. The error part assigns nothing, and a failed macro therefore answers False.
    out.line(2, funcName + QStringLiteral(" = True"));
    // Without this a successful run would go on into the MacroErr lines and show the message.
    out.line(2, QStringLiteral("Exit Function"));
    out.line(0, QStringLiteral("MacroErr:"));
    // The two texts are fixed in the source, while tStep is read when the error occurs. With the
    // default texts, a failure in step 20 shows "Macro execution error." and below it "Step: 20".
    out.line(2, QStringLiteral("Doc.MsgBox ") + basicText(texts.error) + QStringLiteral(" & vbCrLf & ") +
                    basicText(texts.step + QLatin1Char(' ')) + QStringLiteral(" & Cstr(tStep), vbExclamation+vbOKOnly"));
    out.line(0, QStringLiteral("End Function"));
    out.line(0, QString());
    return out.text();
}

int loadMacros(ScriptMan& manager)
{
    QELDataGlobals* session = manager.session();
    if (!session)
        return 0;
    int added = 0;
    try {
        const ds::CachePtr macros = session->GetIQELObject(
            QStringLiteral("QELMacro"), QStringLiteral("Code"), QString(),
            QStringLiteral("ID, Name, Command, Shift, hKey, DocType, Mode"));
        const ds::CachePtr rows = session->GetIQELObject(QStringLiteral("QELMacroRow"),
                                                         QStringLiteral("IDQELMacro, SortNo"), QString(),
                                                         QStringLiteral("IDQELMacro, SortNo, Action, Param, Value1"));
        if (!macros || !rows)
            return 0;
        // Every step read once, by macro; a step that cannot be read leaves its macro out.
        QHash<int32_t, std::vector<MacroStep>> stepsOf;
        QSet<int32_t> unreadable;
        for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
            // Read ahead of the inner try because the catch needs the number to mark the macro.
            const int32_t macro = rows->Field(QStringLiteral("IDQELMacro")).toLongOr(0);
            // Caught for each step, because the outer catch would end the loading of all macros.
            // The whole macro is dropped, since one without the step would do only part of its
            // work.
            try {
                // Steps are appended as the rows come and are not sorted again, so the row order
                // is the order in which the macro runs them.
                stepsOf[macro].push_back(MacroStep{rows->Field(QStringLiteral("SortNo")).toLong(),
                                                   rows->Field(QStringLiteral("Action")).toText(),
                                                   rows->Field(QStringLiteral("Param")).toText(),
                                                   rows->Field(QStringLiteral("Value1")).toText()});
            } catch (const Error&) {
                unreadable.insert(macro);   // the macro is marked unreadable and left out
            }
        }
        const MacroTexts texts = MacroTexts::current();
        // The report's code is a bound literal, never pasted into the filter.
        const auto reportId = [&](const QString& code) -> int32_t {
            // Runs one query for each PrintReport step whose code is not a number; the answers are
            // not kept. An Error thrown here passes through macroToScript to the outer catch and
            // ends the loading.
            const ds::CachePtr report = session->GetIQELObject(
                QStringLiteral("GRReport"), QString(), QStringLiteral("Code=") + text::SQLQuote(code), QStringLiteral("ID"));
            if (!report || report->RecordCount() == 0)
                return 0;
            report->MoveFirst();
            return report->Field(QStringLiteral("ID")).toLong();
        };
        for (macros->MoveFirst(); !macros->isEOF(); macros->MoveNext()) {
            const int32_t id = macros->Field(QStringLiteral("ID")).toLong();
            if (unreadable.contains(id))
                continue;
            // Built from the ID and not from the free-text Name: ID 17 gives "QELMacro_17". The
            // same string goes into info->FuncName below, and the two must stay equal.
            const QString funcName = QStringLiteral("QELMacro_") + QString::number(id);
            // For a macro without steps value() gives an empty vector, the text comes back empty
            // and no template is made.
            const QString text = macroToScript(stepsOf.value(id), funcName, texts, reportId);
            if (text.isEmpty())
                continue;
            QString context = macros->Field(QStringLiteral("DocType")).toText().trimmed();
            if (context.isEmpty())
                context = kGlobalContext;
            const QString name = macros->Field(QStringLiteral("Name")).toText();
            ScriptPtr script = manager.scripts(context)->add(name);
            if (!script)
                continue;
            // A macro's template carries its source from the start, whereas loadStoredScripts sets
            // only a location.
            script->source = text;
            // The generated text has no row to go back to.
            script->location = ScriptLocation{QStringLiteral("QELMacro"), id, QStringLiteral("Script"), true, true};
            ++added;
            QString command = macros->Field(QStringLiteral("Command")).toText();
            if (command.isEmpty()) {
                script->caption = name;
                continue;
            }
            auto info = std::make_shared<FunctionInfo>();
            info->isMacroFunc = true;
            info->ExtScriptName = name;
            info->setMode(macros->Field(QStringLiteral("Mode")).toText());
            info->FuncName = funcName;
            info->isExtScript = info->isScriptFunc = info->isDocument = info->isBrowser = true;
            // A macro has a single context, so the number starts at 0 each time and every macro
            // with a command gets a menu item of its own.
            int16_t item = 0;
            addMenuEntry(*script, info, context, command, item, macroShift(macros->Field(QStringLiteral("Shift")).toText()),
                         int16_t(macros->Field(QStringLiteral("hKey")).toLongOr(0)));
        }
    } catch (const Error&) {
        qel::reportIgnoredError();
        // Loading ends quietly; what was loaded stays.
    }
    return added;
}

}  // namespace qel::scripting
