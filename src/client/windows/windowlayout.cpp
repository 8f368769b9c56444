#include "client/windows/windowlayout.h"

#include "client/document/forminfo.h"
#include "client/windows/datawindow.h"
#include "shared/uistrings.h"
#include "shared/namecaptions.h"

namespace qel::window {

namespace {

// The form row's name in a language (a window opened without a shortcut).
QString formRowNameOf(SDObject& record, int language)
{
    const ds::CachePtr row = record.Data();
    return captions::formCaption(language, [&](const QString& column) {
        return row && row->fieldIndex(column) >= 0 ? record.Field(column).toText() : QString();
    });
}

}  // namespace

void WindowLayout::placeAndCaption(SDObject& record)
{
    const FormInfoPtr fi = m_window.docOB->FInfo();
    const int32_t designWidth = record.Field(QStringLiteral("Width")).toLongOr(0);
    std::optional<StoredPlace> place;
    int32_t storedWidth = 0;
    if (!fi) {
        if (designWidth > 0) {
            place = StoredPlace{twipsToPixels(record.Field(QStringLiteral("xLeft")).toLongOr(0)),
                                twipsToPixels(record.Field(QStringLiteral("xTop")).toLongOr(0)), twipsToPixels(designWidth),
                                twipsToPixels(record.Field(QStringLiteral("Height")).toLongOr(0))};
            storedWidth = designWidth;
        }
        m_window.setCaption(formRowNameOf(record, UIStrings::UILanguage()));
    } else {
        const FormInfo::Stored& s = fi->stored();
        if (s.Width != 0 || s.Height != 0)
            place = StoredPlace{s.Width < 0 ? 0 : twipsToPixels(s.Left), s.Width < 0 ? 0 : twipsToPixels(s.Top),
                                s.Width < 0 ? -1 : twipsToPixels(s.Width), twipsToPixels(s.Height)};
        storedWidth = s.Width;
        m_window.setCaption(fi->Caption());
        QELCommands::instance().AddTarget(QStringLiteral("cmdToolsSavePosition"), m_window, false);
    }
    // A list at its design size (not a place the user stored) is made wide
    // enough for its columns when it is first shown.
    const bool designPlace = storedWidth == 0 || storedWidth == designWidth;
    // A form designed without a position opens where the area puts a new
    // window (cascading), not every window over the last one at 0, 0.
    m_placer.setPlace(place, designPlace && place && place->left == 0 && place->top == 0,
                      m_window.kindInfo().gridRows && designPlace);
    m_placer.apply(m_window, m_window.subWindow(), hooks().screenArea);
}

void WindowLayout::followLanguage()
{
    if (!m_window.docOB)
        return;
    QString text = m_window.docOB->SetCaption();
    if (text.isEmpty() && m_window.docOB->FormOB)
        text = formRowNameOf(*m_window.docOB->FormOB, UIStrings::UILanguage());
    if (text.isEmpty())
        return;
    m_window.setCaption(m_window.docOB->DefaultFilter.isEmpty() ? text : m_window.withFilter(text, m_window.docOB->DefaultFilter));
}

}  // namespace qel::window
