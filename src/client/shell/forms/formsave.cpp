/*
 * Writes what a data window shows back into the forms table, either into the form's own row or
 * into a row chosen by a typed name. Both commands go through onWindowForm, which resolves the
 * window to a form row and session before the body runs. checkedRow is the gate for changing an
 * existing row: tool right, system-form rule, then the session's change check. Fields are set on
 * the cached row and stored together by one Update, after which the navigator is refreshed. The
 * open window's descriptor receives the new place as well, so it and the row are changed side by
 * side.
 */
#include "client/shell/forms/formsave.h"

#include "client/data/dataglobals.h"
#include "client/data/datahooks.h"
#include "client/document/docconst.h"
#include "client/document/docobject.h"
#include "client/scripting/scriptconst.h"
#include "client/shell/forms/formopen.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/server.h"
#include "shared/commands.h"
#include "shared/msgbox.h"
#include "shared/qelbug.h"
#include "shared/sectiontree.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"
#include "shared/screenplace.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <limits>

namespace qel {

namespace formsave {

namespace {

// Stored places are in twips; the windows work in pixels.
// The change check of the session (QELDataGlobals.Verify): a change of the
// record, with the refusal shown.
constexpr int32_t kVerifyChange = 2;
// Added to the change check so that Verify tells the user itself; checkedRow shows no message of
// its own after it.
constexpr int32_t kVerifyShowRefusal = 0x1000;
// The second button is the default, so pressing Enter without reading answers No and nothing is
// overwritten.
constexpr int32_t kAskYesNo = msgstyle::YesNo | msgstyle::Question | msgstyle::Default2;
const QString kForms = QStringLiteral("QELForms");
const QString kShortcuts = QStringLiteral("QELShortcut");
const QString kRefreshNavigator = QStringLiteral("cmdRefreshNavigatorNode");
const QString kGenLayout = QStringLiteral("GenLayoutScript");

int32_t ask(const Host& host, const QString& prompt, int32_t style, const QString& title = QString())
{
    if (host.msgBox)
        return host.msgBox(prompt, style, title);
    return QELMsgBox(prompt, style, title);
}

// Reads from the row the cache stands on; the caller must pass a cache that is not null and is
// placed on a row.
QString field(const ds::CachePtr& row, const char* name)
{
    return row->Field(QLatin1String(name)).toText();
}

// One row of the forms table by its id; nullptr when there is none.
ds::CachePtr formRow(QELDataGlobals& session, int32_t id)
{
    const ds::CachePtr row = session.GetIQELObject(kForms, QString(), QStringLiteral("ID=") + QString::number(id));
    if (!row || row->RecordCount() < 1)
        return nullptr;
    row->MoveFirst();
    return row;
}

// The form a window shows: its document object's form row, which is also
// the form of its descriptor when it has one. nullopt when they disagree.
struct WindowForm {
    DocObjectPtr doc;
    DataGlobalsPtr session;
    FormInfoPtr info;
    int32_t formId = 0;
};
// Besides a disagreement, a window without a document object, session or positive form id also
// gives nullopt, so callers can use doc and session unchecked. The descriptor may still be null.
std::optional<WindowForm> windowForm(const SaveSource& source)
{
    if (!source.window)
        return std::nullopt;
    WindowForm f;
    f.doc = source.window->DocOB();
    if (!f.doc)
        return std::nullopt;
    f.session = f.doc->GData();
    f.info = f.doc->FInfo();
    f.formId = f.doc->LOID;
    if (!f.session || f.formId <= 0)
        return std::nullopt;
    // A descriptor without a positive id is accepted and LOID alone decides. With LOID 12 and
    // descriptor id 15 the command ends here, since the layout of one form could otherwise land in
    // the row of the other.
    if (f.info && f.info->FormID() > 0 && f.info->FormID() != f.formId)
        return std::nullopt;
    return f;
}

// A form command of the main window, run quietly (an error only ends it) on
// the form of the window: the body gets the frame (for guarded steps), the
// form and its session. False when the window shows no form or the body
// answers false.
template <class F> bool onWindowForm(const char* procedure, const SaveSource& source, F&& body)
{
    Proc p(Proc::Module, QLatin1String(procedure));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&]() -> bool {
        // Kept for the whole run of the body, which receives references into it.
        const std::optional<WindowForm> form = windowForm(source);
        return form && body(p, *form, *form->session);
    });
}

// The window's layout text regenerated from the given one; nullopt when
// the window gives none back.
std::optional<QString> regeneratedLayout(IQELDoc& window, const QString& stored)
{
    // One variant carries the text both ways: the stored layout goes in, and the sub-command
    // leaves the new text in its place.
    Variant text(stored);
    if (!window.Execute(kGenLayout, text))
        return std::nullopt;
    return text.toText();
}

// Sets the fields only; the caller must call Update afterwards. The row takes the full 32-bit
// values, unlike the descriptor.
void writePlace(const ds::CachePtr& row, const TwipsPlace& place)
{
    row->setField(QStringLiteral("xLeft"), Variant::fromLong(place.left));
    row->setField(QStringLiteral("xTop"), Variant::fromLong(place.top));
    row->setField(QStringLiteral("Width"), Variant::fromLong(place.width));
    row->setField(QStringLiteral("Height"), Variant::fromLong(place.height));
}

// Keeps the open window's descriptor in step with the row. Its fields are 16 bits wide, so a width
// of 40000 twips goes into the row as 40000 but into the descriptor as 32767.
void placeIntoDescriptor(const FormInfoPtr& info, const TwipsPlace& place)
{
    if (!info)
        return;
    FormInfo::Stored& s = info->stored();
    s.Left = descriptorTwips(place.left);
    s.Top = descriptorTwips(place.top);
    s.Width = descriptorTwips(place.width);
    s.Height = descriptorTwips(place.height);
}

// Gives an empty text when there is no descriptor or it has no features object.
QString featuresText(const FormInfoPtr& info)
{
    return info && info->RTFeatures ? info->RTFeatures->Text() : QString();
}

// Asks for the rights at each call, from the host when it supplies them, so a change of rights
// counts from the next command on.
bool hasToolRight(const Host& host)
{
    const int32_t rights = host.toolRights ? host.toolRights() : dataProgramValues().UserToolRights;
    return (rights & doc::toolright::SaveForms) != 0;
}

}  // namespace

TwipsPlace twipsPlace(const QRect& geometry, bool maximized)
{
    TwipsPlace p;
    if (maximized) {
        // The minus sign marks the place as maximised, and left and top stay 0. A frame at (-4,
        // -4) of 808 by 608 pixels gives a width of -804 and a height of -604, each times
        // TwipsPerPixel.
        p.width = -(geometry.left() + geometry.width()) * TwipsPerPixel;
        p.height = -(geometry.top() + geometry.height()) * TwipsPerPixel;
        return p;
    }
    p.left = geometry.left() * TwipsPerPixel;
    p.top = geometry.top() * TwipsPerPixel;
    p.width = geometry.width() * TwipsPerPixel;
    p.height = geometry.height() * TwipsPerPixel;
    return p;
}

int16_t descriptorTwips(int32_t twips)
{
    // The clamp must come before the cast, which would otherwise wrap large values to the other
    // sign. The lower limit is -32767, so the range is symmetric: 40000 becomes 32767 and -40000
    // becomes -32767.
    return int16_t(std::clamp<int32_t>(twips, -std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::max()));
}

NameParts splitName(const QString& typed)
{
    // Only the first "~" divides: "A~B~C" gives the name "A" and the index "B~C". A trailing "~"
    // would give an empty index, which validName refuses beforehand.
    const qsizetype tilde = typed.indexOf(QLatin1Char('~'));
    if (tilde < 0)
        return {typed, std::nullopt};
    return {typed.left(tilde), typed.mid(tilde + 1)};
}

bool validName(const QString& typed)
{
    return !typed.isEmpty() && !typed.endsWith(QLatin1Char('~'));
}

QString proposedName(const QString& caption, const std::function<bool(const QString&)>& codeTaken)
{
    // The number goes at the end of the whole caption, so it falls into the index part when there
    // is one. "Orders" is tried as "Orders2", "Orders3" and so on; "Orders~ORD" becomes
    // "Orders~ORD2", and "ORD2" is the part tested. The loop ends only when codeTaken answers
    // false.
    for (int n = 2;; ++n) {
        const QString name = caption + QString::number(n);
        const NameParts parts = splitName(name);
        if (!codeTaken(parts.index.value_or(parts.name)))
            return name;
    }
}

int32_t shortcutKind(int32_t windowKind, int32_t formType)
{
    // The kind of the window's class; a report form keeps its own in a class that opens reports.
    const WindowKindInfo* kind = windowKindOfForm(windowKind);
    if (!kind)
        return formType;
    // formKinds is a set of bits, so the test asks whether the window's class can open reports. If
    // it can't, a report form gets the class's own kind like any other form.
    return formType == doc::formkind::Report && (kind->formKinds & formType) != 0 ? formType : kind->formKind;
}

bool mayWriteForm(QELDataGlobals& session, const QString& formIndex, const Host& host)
{
    // The tool right comes first because it applies to every form; the server is asked only about
    // system indexes.
    if (!hasToolRight(host)) {
        ask(host, UIStrings::GetUIString(textid::NoSaveFormRight), msgstyle::Exclamation);
        return false;
    }
    if (!scripting::isSystemIndex(formIndex))
        return true;
    // A session without a server counts as no consent, and the system form stays read-only.
    const ds::ServerPtr server = session.Server();
    if (server && server->GetProp(ds::serverprop::EditSystemObjects).isTrue())
        return true;
    ask(host, UIStrings::GetUIString(textid::SystemFormsReadOnly), msgstyle::Information, QStringLiteral("QEL 6.6"));
    return false;
}

namespace {

// A form row the user may change: the rights, the system-form rule and the
// session's change check; nullptr (the refusal shown) else.
ds::CachePtr checkedRow(QELDataGlobals& session, int32_t formId, const Host& host)
{
    // A row that isn't found ends here without a message, as there is no index to check.
    const ds::CachePtr row = formRow(session, formId);
    if (!row || !mayWriteForm(session, field(row, "QELIndex"), host))
        return nullptr;
    if (!session.Verify(kVerifyChange | kVerifyShowRefusal, row))
        return nullptr;
    return row;
}

}  // namespace

// Writes the text as given: whether the layout changed is for the caller to decide, and the
// window's change flag is left alone. It doesn't run inside a quiet procedure, so errors from the
// cache reach the caller.
bool writeLayout(QELDataGlobals& session, int32_t formId, const QString& layout, const Host& host)
{
    const ds::CachePtr row = checkedRow(session, formId, host);
    if (!row)
        return false;
    row->setField(QStringLiteral("Layout"), Variant(layout));
    row->Update();
    return true;
}

bool saveForm(const SaveSource& source, const Host& host)
{
    return onWindowForm(
        "QELMDIMain.cmdToolsSaveForm", source, [&](Proc&, const WindowForm& form, QELDataGlobals& session) -> bool {
            // All checks come before the first change, so a refusal leaves both the row and the
            // descriptor untouched.
            const ds::CachePtr row = checkedRow(session, form.formId, host);
            if (!row)
                return false;
            // The layout text only when the user changed the layout.
            const DocObjectPtr owner = form.doc->ScriptOB();
            // When the window gives no text back, the row keeps the layout it has.
            if (owner && owner->isLayoutChanged)
                if (const std::optional<QString> layout = regeneratedLayout(*source.window, field(row, "Layout")))
                    row->setField(QStringLiteral("Layout"), Variant(*layout));
            const TwipsPlace place = twipsPlace(source.geometry, source.maximized);
            placeIntoDescriptor(form.info, place);
            // After a No the flag stays set, so the question comes again at the next save.
            if (form.info && form.info->RTFeat_Changed
                && ask(host, UIStrings::GetUIString(textid::SaveFieldVisibility), kAskYesNo) == answer::Yes) {
                row->setField(QStringLiteral("Comments"), Variant(featuresText(form.info)));
                form.info->RTFeat_Changed = false;
            }
            // Only fills a gap: an index already in the row is never replaced by the descriptor's.
            if (field(row, "QELIndex").isEmpty() && form.info && !form.info->stored().QELIndex.isEmpty())
                row->setField(QStringLiteral("QELIndex"), Variant(form.info->stored().QELIndex));
            writePlace(row, place);
            row->Update();
            // Cleared only after Update has returned; an error raised there leaves the flag set,
            // and the next save regenerates the layout again.
            if (owner)
                owner->isLayoutChanged = false;
            QELCommands::instance().Execute(kRefreshNavigator);
            return true;
        });
}

namespace {

// The forms' codes and indexes, read once for the name checks.
struct FormNames {
    // Runs parallel to ids: entry i of both belongs to the same form, so they must be filled
    // together.
    std::vector<std::pair<QString, QString>> codeIndex;
    std::vector<int32_t> ids;

    explicit FormNames(QELDataGlobals& session)
    {
        const ds::CachePtr rows = session.GetIQELObject(kForms, QString(), QString(), QStringLiteral("ID,Code,QELIndex"));
        if (!rows || rows->RecordCount() < 1)
            return;
        for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
            codeIndex.emplace_back(field(rows, "Code"), field(rows, "QELIndex"));
            ids.push_back(rows->Field(QStringLiteral("ID")).toLongOr(0));
        }
    }
    bool codeTaken(const QString& code) const
    {
        // Case is ignored, so an existing code "ORDERS2" also rules out the proposal "Orders2".
        return std::any_of(codeIndex.begin(), codeIndex.end(),
                           [&](const auto& f) { return f.first.compare(code, Qt::CaseInsensitive) == 0; });
    }
    // The form with this index; 0 when none.
    int32_t withIndex(const QString& index) const
    {
        // The first match wins. 0 can stand for "none" because windowForm accepts only form ids
        // above 0.
        for (std::size_t i = 0; i < codeIndex.size(); ++i)
            if (codeIndex[i].second.compare(index, Qt::CaseInsensitive) == 0)
                return ids[i];
        return 0;
    }
};

// The row a copy goes into: an existing form of the same index after the
// checks and the question, else a new row. nullptr: refused.
ds::CachePtr targetRow(QELDataGlobals& session, const FormNames& names, const QString& index, const Host& host)
{
    // The match is on the index, not on the code. An empty index never matches and leads straight
    // to a new row.
    if (const int32_t existing = index.isEmpty() ? 0 : names.withIndex(index)) {
        const ds::CachePtr row = checkedRow(session, existing, host);
        if (!row)
            return nullptr;
        // Asked after checkedRow, so nobody is invited to overwrite a form he may not change.
        if (ask(host, UIStrings::GetUIString(textid::FormExists), kAskYesNo, QStringLiteral("QEL")) != answer::Yes)
            return nullptr;
        return row;
    }
    // Form ids are above 0 here, so the filter serves to get a cache for AddNew, not to find a
    // row.
    const ds::CachePtr row = session.GetIQELObject(kForms, QString(), QStringLiteral("ID=0"));
    if (!row)
        return nullptr;
    row->AddNew();
    return row;
}

// A shortcut to the saved copy in the folder of the window's shortcut.
void addShortcut(QELDataGlobals& session, int32_t shortcutId, const QString& name, int32_t kind, int32_t formId)
{
    const ds::CachePtr current =
        session.GetIQELObject(kShortcuts, QString(), QStringLiteral("ID=") + QString::number(shortcutId));
    // Without the window's own shortcut there is no folder to put the new one in, so none is added
    // and no message appears.
    if (!current || current->RecordCount() < 1)
        return;
    current->MoveFirst();
    const Variant folder = current->Field(QStringLiteral("IDQELTree"));
    const ds::CachePtr added = session.GetIQELObject(kShortcuts, QString(), QStringLiteral("ID=0"));
    if (!added)
        return;
    added->AddNew();
    added->setField(QStringLiteral("Name"), Variant(name));
    added->setField(QStringLiteral("Type"), Variant::fromLong(kind));
    added->setField(QStringLiteral("IDQELTree"), folder);
    added->setField(QStringLiteral("IDQELForms"), Variant::fromLong(formId));
    added->Update();
}

}  // namespace

bool saveFormAs(const SaveSource& source, const Host& host, QWidget* parent)
{
    return onWindowForm(
        "QELMDIMain.cmdToolsSaveFormAs", source, [&](Proc& p, const WindowForm& form, QELDataGlobals& session) -> bool {
            const ds::CachePtr copied = formRow(session, form.formId);
            // Without the right the user is told before typing a name.
            if (!copied || !mayWriteForm(session, QString(), host))
                return false;
            const QString caption = form.info ? form.info->Caption() : field(copied, "Name");
            const FormNames names(session);
            const int32_t shortcutId = form.info ? form.info->SCID() : form.doc->ShortCutID;
            // Built once, outside the loop, so a retry still shows the name and choice the user
            // entered.
            SaveFormDialog dialog(caption, proposedName(caption, [&](const QString& c) { return names.codeTaken(c); }),
                                  shortcutId > 0, parent);
            // Only a failed Update goes round again; a cancel, a refusal or a success leaves the
            // loop by returning.
            for (;;) {
                std::optional<std::pair<QString, bool>> chosen;
                if (host.saveDialog) {
                    chosen = host.saveDialog(dialog);
                } else if (dialog.exec() == QDialog::Accepted) {
                    chosen = std::make_pair(dialog.name(), dialog.createShortcut());
                }
                if (!chosen)
                    return true;
                // Trimmed before the check, so a name of blanks counts as empty and "Orders~ " is
                // refused as ending in "~".
                const QString typed = chosen->first.trimmed();
                if (!validName(typed)) {
                    ask(host,
                        UIStrings::GetUIString(textid::FormName) + QLatin1Char(' ') + text::SQLQuote(typed)
                            + QLatin1Char(' ') + UIStrings::GetUIString(textid::BadFormName),
                        msgstyle::Exclamation);
                    return false;
                }
                const NameParts parts = splitName(typed);
                // No index is given to mayWriteForm above because the target isn't known until
                // now; targetRow applies the system-form rule to an existing row.
                const ds::CachePtr target = targetRow(session, names, parts.index.value_or(parts.name), host);
                if (!target)
                    return false;
                const TwipsPlace place = twipsPlace(source.geometry, source.maximized);
                placeIntoDescriptor(form.info, place);
                const QString storedLayout = field(copied, "Layout");
                target->setField(QStringLiteral("Type"), copied->Field(QStringLiteral("Type")));
                target->setField(QStringLiteral("QelID"), copied->Field(QStringLiteral("QelID")));
                target->setField(QStringLiteral("Script"), copied->Field(QStringLiteral("Script")));
                // The copy takes the layout the window shows now, whatever the change flag says,
                // and falls back to the stored text if the window gives none.
                target->setField(QStringLiteral("Layout"),
                                 Variant(regeneratedLayout(*source.window, storedLayout).value_or(storedLayout)));
                // The visibility in use goes into the copy without the question saveForm asks;
                // without a descriptor the source row's text is taken.
                target->setField(QStringLiteral("Comments"), form.info ? Variant(featuresText(form.info))
                                                                       : copied->Field(QStringLiteral("Comments")));
                writePlace(target, place);
                target->setField(QStringLiteral("Name"), Variant(parts.name));
                // Without a typed index the field isn't touched, so an overwritten form keeps its
                // own. "Orders~ORD" stores "Orders" as name and code, and "ORD" as index.
                if (parts.index)
                    target->setField(QStringLiteral("QELIndex"), Variant(*parts.index));
                target->setField(QStringLiteral("Code"), Variant(parts.name));
                try {
                    target->Update();
                } catch (const Error& e) {
                    // The dialog comes back as it was for a second try.
                    target->CancelUpdate();
                    // The pending edit was cancelled first; the next round calls targetRow again
                    // and fills a row from the start.
                    ask(host, e.description(), msgstyle::Exclamation);
                    continue;
                }
                if (chosen->second && shortcutId > 0) {
                    const int32_t formType = copied->Field(QStringLiteral("Type")).toLongOr(doc::formkind::List);
                    // Runs after Update, when the copy is stored and its ID can be read for the
                    // shortcut to point to.
                    p.step([&] {
                        addShortcut(session, shortcutId, parts.name, shortcutKind(source.windowKind, formType),
                                    target->Field(QStringLiteral("ID")).toLongOr(0));
                    });
                }
                QELCommands::instance().Execute(kRefreshNavigator);
                return true;
            }
        });
}

}  // namespace formsave

SaveFormDialog::SaveFormDialog(const QString& formName, const QString& proposed, bool offerShortcut, QWidget* parent)
    : SaveAsDialog(saveas::Mode::SaveNewForm, parent), m_offerShortcut(offerShortcut)
{
    oldLabel()->setText(UIStrings::GetUIString(formsave::textid::Form) + QLatin1Char(':'));
    newLabel()->setText(UIStrings::GetUIString(formsave::textid::NewFormName) + QLatin1Char(':'));
    newName()->setText(proposed);
    oldName()->setText(formName);
    // Must follow setText, which clears the selection; with the proposal selected, typing replaces
    // it.
    newName()->selectAll();
    checkBox()->setText(UIStrings::GetUIString(formsave::textid::CreateShortcut));
    checkBox()->setVisible(offerShortcut);
    newName()->setFocus();
}

QString SaveFormDialog::name() const
{
    // Returned as typed; saveFormAs trims and checks it.
    return newName()->text();
}

bool SaveFormDialog::createShortcut() const
{
    // A hidden box may still be checked, so its state counts only when the choice was offered.
    return m_offerShortcut && checkBox()->isChecked();
}

}  // namespace qel
