/*
 * Shows the chooser that the mode selects and searches the data's record cache for typed text. The
 * text is both input and output: each chooser starts from it and replaces it only after
 * confirmation. Show and ISeek first set their result flag to failure and clear it on success, so
 * an early return or an error reads as cancelled or not found. Quick find and ISeek both depend on
 * a search field that the data really has, and both move the cache's current record.
 */
#include "client/header/unipopup.h"

#include "client/data/sessions.h"
#include "client/grid/gridlookup.h"
#include "client/grid/quickfind.h"
#include "client/header/fieldpathpicker.h"
#include "shared/memoeditor.h"

#include <QtWidgets/QWidget>

namespace qel::header {

UniPopup::UniPopup(QObject* parent) : QObject(parent)
{
    m_bug.Register(QStringLiteral("UniPopup"));
}

UniPopup::~UniPopup()
{
    // Either chooser may already have been destroyed with an owner window; the guarded pointer is
    // then null and the delete does nothing.
    delete m_memo.data();
    delete m_picker.data();
}

ds::CachePtr UniPopup::rows() const
{
    return m_data ? m_data->Data() : nullptr;
}

bool UniPopup::searchFieldKnown() const
{
    const ds::CachePtr r = rows();
    // The name is trimmed before the lookup, so the callers must trim it too when they use it. No
    // data, a blank name or an unknown field all give false.
    return r && !m_searchField.trimmed().isEmpty() && r->fieldIndex(m_searchField.trimmed()) >= 0;
}

bool UniPopup::Show(QWidget* owner)
{
    Proc p(m_bug, QStringLiteral("UniPopup.Show"));
    p.setErrorAction(action::Quiet);
    m_canceled = true;
    return p.run(false, [&] {
        switch (m_popMode) {
        case popmode::Memo: return showMemo(owner);
        case popmode::QuickFind: return showQuickFind();
        case popmode::FieldPicker: return showPicker(owner);
        default: return false;
        }
    });
}

bool UniPopup::showMemo(QWidget* owner)
{
    // Also true when an earlier owner was destroyed and took the editor with it; a new one is then
    // made.
    if (!m_memo)
        m_memo = new MemoEditor(nullptr);
    // The window flags are passed on because setParent without them would turn the dialog into a
    // child embedded in the owner.
    if (owner && m_memo->parentWidget() != owner)
        m_memo->setParent(owner, m_memo->windowFlags());
    m_memo->setText(m_text);
    m_memo->setWindowTitle(m_caption);
    m_memo->setFixedFont(m_fixedFont);
    m_memo->exec();
    m_canceled = m_memo->Canceled();
    if (!m_canceled)
        m_text = m_memo->Text();
    return !m_canceled;
}

bool UniPopup::showQuickFind()
{
    const grid::QuickFindDialog& dialog = grid::quickFindDialog();
    if (!dialog || !searchFieldKnown())
        return false;
    const ds::CachePtr r = rows();
    grid::QuickFindRequest request;
    request.caption = m_caption;
    request.field = m_searchField.trimmed();
    request.filter = m_filter;
    request.rows = r;
    request.searchText = m_text;
    // The search starts at the current record only when the data has an ID field and stands on a
    // record.
    if (r->fieldIndex(QStringLiteral("ID")) >= 0 && r->AbsolutePosition() >= 0)
        request.startId = r->Field(QStringLiteral("ID"));
    const grid::QuickFindAnswer answer = dialog(request);
    if (!answer.isChosen())
        return false;
    // The choice counts as confirmed from here on, even if the record is not found in the cache;
    // the text then stays as it was.
    m_canceled = false;
    // The chosen record becomes the data's current one; its value the text.
    if (const std::optional<QString> byId = grid::idCondition(answer.id); byId && r->Find(*byId, 0))
        m_text = r->Field(request.field).toText();
    return true;
}

bool UniPopup::showPicker(QWidget* owner)
{
    if (!m_picker) {
        m_picker = new FieldPathPicker(nullptr, FieldPathPicker::Face::Tool);
        m_picker->setDataGlobals(Sessions::first());
    }
    // Without a type or data there is nothing to build a tree from. When both are given, the data
    // wins.
    if (m_type.isEmpty() && !m_data)
        return false;
    if (!m_data) {
        m_picker->setQELType(m_type);
    } else {
        m_picker->setDataGlobals(Sessions::item(m_data->serverID()));
        m_picker->setDataOB(m_data->Data());
    }
    m_picker->setFlags(m_flags);
    m_picker->setLevels(m_levels);
    m_picker->setEmptyText(m_emptyText);
    m_picker->setFromDOrder(true);
    // The options above are set before the tree is built, and the current path is handed over once
    // the tree exists.
    m_picker->BuildTree();
    m_picker->setLinkPath(m_text);
    m_picker->setWindowTitle(m_caption);
    m_picker->showModal(owner);
    m_canceled = m_picker->Canceled();
    if (!m_canceled)
        m_text = m_picker->LinkPath();
    return !m_canceled;
}

QString UniPopup::ISeek(const QString& token, int direction)
{
    Proc p(m_bug, QStringLiteral("UniPopup.ISeek"));
    p.setErrorAction(action::Quiet);
    m_noMatch = true;
    return p.run(QString(), [&]() -> QString {
        if (!searchFieldKnown())
            return QString();
        const QString field = m_searchField.trimmed();
        const grid::Condition c = grid::searchCondition(field, 0, grid::SearchType::Like, token);
        const ds::CachePtr r = rows();
        // A condition that could not be formed must not reach Find; both cases leave NoMatch true.
        if (!c.ok() || !r->Find(c.text, direction))
            return QString();
        m_noMatch = false;
        return r->Field(field).toText();
    });
}

}  // namespace qel::header
