/*
 * Carries the captions of the current window's layout to the translator and back. start exports
 * them into the translator's text table and remembers the window, its frame and its form; the
 * translator's callbacks lead to apply and save, which look that window up again before touching
 * it. One translator object serves repeated starts until its OnExit releases it.
 */
#include "client/shell/mainwin/formtranslation.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/layout/sheetinfo.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel {

namespace {

const QString kRefreshLayout = QStringLiteral("cmdRefreshLayout");

// Null both for a window without a document and for one whose layout is not a DSInfo; callers
// treat the two alike or check the document themselves.
std::shared_ptr<layout::DSInfo> captionLayout(IQELDoc& window)
{
    const DocObjectPtr doc = window.DocOB();
    return doc ? std::dynamic_pointer_cast<layout::DSInfo>(doc->LayoutOB()) : nullptr;
}

}  // namespace

FormTranslation::FormTranslation(QMdiArea& area, Host host) : m_area(area), m_host(std::move(host)) {}

FormTranslation::~FormTranslation() = default;

bool FormTranslation::start()
{
    QMdiSubWindow* frame = m_area.currentSubWindow();
    auto* window = frame ? dynamic_cast<IQELDoc*>(frame->widget()) : nullptr;
    if (!window)
        return false;
    const DocObjectPtr doc = window->DocOB();
    const std::shared_ptr<layout::DSInfo> ds = captionLayout(*window);
    if (!doc || !ds) {
        if (doc && m_host.message)
            m_host.message(UIStrings::GetUIString(translatortext::NotSheetLayout));
        return false;
    }
    const DataGlobalsPtr session = doc->GData();
    const int32_t formId = doc->LOID;
    if (!session || formId <= 0)
        return false;
    // The form's row, read with the user's rights; none: nothing to translate.
    const ds::CachePtr row =
        session->GetIQELObject(QStringLiteral("QELForms"), QString(), QStringLiteral("ID=") + QString::number(formId));
    if (!row || row->RecordCount() < 1)
        return false;
    row->MoveFirst();
    const SDObjectPtr data = doc->DataOB();
    // Kept in a member because apply() must import with the same object type that the export below
    // uses.
    m_objectType = data ? data->OType() : QString();
    // A translator still open is reused: its connection and callbacks stay, while the texts and
    // the remembered window are replaced below.
    if (!m_translator) {
        m_translator = std::make_shared<clsTranslator>();
        m_translator->Connect(session->DataBase(), session->User());
        m_translator->UpdateStrings = [this](bool& success) { success = apply(); };
        m_translator->SaveForm = [this](bool& success) { success = save(); };
        // The window is being destroyed: the object goes once that is over.
        m_translator->OnExit = [this] { QTimer::singleShot(0, &m_area, [this] { m_translator.reset(); }); };
        if (m_host.message)
            m_translator->message = [this](QWidget*, const QString& text) { m_host.message(text); };
    }
    // The window's caption in the user's language; the form's base name
    // when it has none.
    const FormInfoPtr info = doc->FInfo();
    const QString caption = info ? info->Caption() : QString();
    m_translator->FormName = caption.isEmpty() ? row->Field(QStringLiteral("Name")).toText() : caption;
    m_translator->FormIndex = row->Field(QStringLiteral("QELIndex")).toText();
    m_translator->textTable = layout::exportLayoutStrings(*ds, m_objectType);
    // Reached only after all checks have passed, so a start that fails leaves the window
    // remembered earlier in place.
    m_formId = formId;
    m_window = window->ref();
    m_frame = frame;
    m_translator->Show();
    return true;
}

// The window counts only while it and its frame exist and it still holds the same form: started on
// form 12 and now showing form 15, it gives null.
IQELDoc* FormTranslation::translatedWindow() const
{
    const std::shared_ptr<IQELDoc> window = m_window.lock();
    if (!window || !m_frame)
        return nullptr;
    const DocObjectPtr doc = window->DocOB();
    return doc && doc->LOID == m_formId ? window.get() : nullptr;
}

bool FormTranslation::apply()
{
    IQELDoc* window = translatedWindow();
    const std::shared_ptr<layout::DSInfo> ds = window ? captionLayout(*window) : nullptr;
    if (!ds || !m_translator) {
        if (m_host.message)
            m_host.message(UIStrings::GetUIString(translatortext::WindowClosed));
        return false;
    }
    const layout::CaptionMismatch m = layout::importLayoutStrings(*ds, m_objectType, m_translator->textTable);
    // On a mismatch neither the changed mark nor the refresh follows, and save() stops as well.
    if (!m.ok()) {
        if (m_host.message)
            m_host.message(captionMismatchText(m));
        return false;
    }
    // The layout changed: saving the form writes it.
    if (const DocObjectPtr owner = window->DocOB()->ScriptOB())
        owner->isLayoutChanged = true;
    Variant none;
    window->Execute(kRefreshLayout, none);
    return true;
}

bool FormTranslation::save()
{
    if (!apply())
        return false;
    // saveForm works on the area's current window, and the user may have activated another one
    // since start(); the translated window is therefore brought to the front first.
    m_area.setActiveSubWindow(m_frame);
    return m_host.saveForm && m_host.saveForm();
}

}  // namespace qel
