// The scripts of a document window: the form script and the stored scripts
// of its type in the document's private context, and the objects they get:
// "Doc" (the document's side, DocProxy), "Commands" and "Status" (one
// CommandsProxy), "DocData" and the other records the controls publish.
#pragma once

#include "client/document/dochooks.h"
#include "client/scripting/scriptman.h"

namespace qel::scripting {

// "Doc": what a script asks of its document. Members (without regard to case):
//   MsgBox(prompt [, buttons [, title]])   the message box; the button pressed
//   StatusMsg(text)                         the status line's message
//   CmdExecute(command [, posted [, param]]) a command; cmdRefreshFromScript and
//                                           cmdRefreshAllFromScript go to the window
//   RefreshHeader, RefreshBrowser           the window refreshes its header, or all of it
//   RefreshHeader(field), RefreshData(field) the header reloads the cells whose field
//                                           begins with field (all for "")
//   DataChanged                             the header tells its window the data changed
//   ReloadSheet(id)                         the window reloads its sheet on the record;
//                                           True when a control did so
//   CurrentCell, ButtonCell, EditKind, Text, LinkText, Value
//                                           the cell a cell script runs for (its control
//                                           fills them; EditKind may be written)
//   InvokeFunc(name)                        another handler of the document's scripts
//   Properties(name)                        IsChanged, IsAddNew, CurrencyMode,
//                                           IDQELForms, IDQELShortcut, FormCaption
//                                           (read only; another name gives Empty)
//   Values(field)                           the current record's field, read and written
//   ShowForm(form [, filter [, order [, linked [, record [, mode]]]]])
//                                           opens a form (mode "List", "Sheet", "Doc",
//                                           "Report", else any kind); its scripts' Parent is this Doc
//   InputBox(params [, buttons [, title]])  the input box over a parameters object; True when confirmed
//   GetSettings(key [, default])            the user's setting
//   Parent                                  the opening window's "Doc", or Nothing
//   DataBaseID                              option DataBase/BaseID, else the session's name
//   ReportSubType                           read and written: given to the server functions
//                                           of the window's functions menu
class DocProxy : public Object {
public:
    explicit DocProxy(const std::shared_ptr<QELDocObject>& doc, ObjectPtr parent, QString dataBaseId);
    std::shared_ptr<QELDocObject> doc() const { return m_doc.lock(); }
    const ObjectPtr& parent() const { return m_parent; }
    const QString& dataBaseId() const { return m_dataBaseId; }
    // The document is closed: every later call raises 91.
    void detach() { m_doc.reset(); }
    // The value of a read-only property, Empty for another name.
    Variant property(const QString& name) const;
    // The named values of the scripts ("@UpdateOnExit", "ReportSubType",
    // ...; names without regard to case): Empty for a name never set.
    Variant value(const QString& name) const;
    void setValue(const QString& name, const Variant& value);
    // The report subtype the server functions of the window's menu get (the
    // named value "ReportSubType", which also goes to the menu).
    QString reportSubType() const;
    void setReportSubType(const QString& subType);
    // The value-text list of the field (Doc.ValueTexts(field)), made empty
    // on first use; the lists in the order made.
    ObjectPtr valueTexts(const QString& field);
    const std::vector<ObjectPtr>& valueTextLists() const { return m_valueTexts; }
    QString typeName() const override { return QStringLiteral("QELScriptDoc"); }
    // The parameters of the methods, for arguments by name and the editor's help.
    QStringList parameterNames(const QString& member) const override;

protected:
    const MemberTable* memberTable() const override;

private:
    std::weak_ptr<QELDocObject> m_doc;
    ObjectPtr m_parent;
    QString m_dataBaseId;
    QHash<QString, Variant> m_values;   // lower-case name -> value
    std::vector<ObjectPtr> m_valueTexts;
};

// "Commands" and "Status": Execute(command [, param]), Post(command),
// Enabled(command), Message(text), Doc.
class CommandsProxy : public Object {
public:
    explicit CommandsProxy(std::shared_ptr<DocProxy> doc) : m_doc(std::move(doc)) {}
    const std::shared_ptr<DocProxy>& doc() const { return m_doc; }
    QString typeName() const override { return QStringLiteral("QELScriptCommands"); }

protected:
    const MemberTable* memberTable() const override;

private:
    std::shared_ptr<DocProxy> m_doc;
};

// The document's scripts (DocumentScripts): its collection in the session's
// script manager under the document's context.
class DocumentScriptSet : public DocumentScripts {
public:
    DocumentScriptSet(std::shared_ptr<ScriptMan> manager, ScriptCollectionPtr scripts);
    ~DocumentScriptSet() override;
    void release() override;
    Variant evaluate(const ScriptCall& call) override;
    bool queryUnload() override;
    bool edit(const QString& handler) override;
    bool compile() override;
    Variant runStored(const Variant& scriptId, Args& args) override;
    void publish(const QString& name, const ObjectPtr& object) override;
    ObjectPtr proxy() const override { return m_proxy; }
    Variant value(const QString& name) const override;
    void setValue(const QString& name, const Variant& value) override;
    std::vector<ObjectPtr> valueTexts() const override;
    bool hasScript(const QString& key) const override;
    bool addStoredScript(const QString& key, int32_t scriptId, const QString& caption) override;
    void removeScript(const QString& key) override;
    const ScriptCollectionPtr& collection() const { return m_scripts; }
    const std::shared_ptr<DocProxy>& docProxy() const { return m_proxy; }

private:
    friend std::shared_ptr<DocumentScripts> initDocumentScripts(QELDocObject&, const ObjectPtr&);
    std::shared_ptr<ScriptMan> m_manager;
    ScriptCollectionPtr m_scripts;
    std::shared_ptr<DocProxy> m_proxy;
    QHash<QString, ObjectPtr> m_published;   // lower-case name -> what the scripts hold
    bool m_compileTold = false;              // a compile error of the form script was reported
};

// InitScript: the form script "@" from the form row (read only for a system
// form while system objects may not be changed), every script registered,
// "Doc", "Commands", "Status" and "DocData" (the document's record) published.
// Nothing without a session, script manager or form row.
std::shared_ptr<DocumentScripts> initDocumentScripts(QELDocObject& doc, const ObjectPtr& docParent);

// The help the script editor gives on a word (leading "." dropped, without
// regard to case): for "Doc", "Commands" or "Status" the object's members,
// for a member of one of them "Object.Member(parameters)"; "" for any other word.
QString scriptHelpText(const QString& word);

// InitExtScripts: copies of the templates of the document's type (the record
// cache's type) into its scripts: those without a descriptor under their
// caption; those with one under their ExtScriptName when the window kind
// offers them (menuType 1 document windows: isDocument; 2 list windows:
// isBrowser; -1 either). Answers the descriptors of the copies, for the
// window's functions menu.
std::vector<FunctionInfoPtr> addTypeScripts(QELDocObject& doc, int menuType);

// The ScriptText let: the form's script text stored in its row when it
// differs (letter case counts), with the tool right to save form
// definitions and outside system forms (unless system objects may change).
// True when the row was written.
bool setScriptText(QELDocObject& doc, const QString& text);

// Puts the document's scripts behind the document model's hooks.
void installDocumentScripts();

}  // namespace qel::scripting
