// Tools > Translate: the captions of the active list or single-sheet window
// handed to the translator (client/shell/translator.h), and the edited texts
// brought back into that same window ("cmdRefreshLayout") or saved with its
// form ("cmdToolsSaveForm", under the user's rights to save forms). Texts for
// a window closed meanwhile go nowhere.
#pragma once

#include "client/document/docinterfaces.h"
#include "client/shell/translator.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;

namespace qel {

class FormTranslation {
public:
    struct Host {
        std::function<void(const QString& text)> message;
        // Runs "cmdToolsSaveForm" on the area's current window.
        std::function<bool()> saveForm;
    };
    FormTranslation(QMdiArea& area, Host host);
    ~FormTranslation();

    // "cmdToolsTranslate" over the area's current window; false when there is
    // none, it has no form row or its layout has no caption table.
    bool start();
    // The translator's UpdateStrings: the table into the remembered window.
    bool apply();
    // Apply, then save the remembered window's form.
    bool save();
    clsTranslator* translator() const { return m_translator.get(); }

private:
    IQELDoc* translatedWindow() const;

    QMdiArea& m_area;
    Host m_host;
    std::shared_ptr<clsTranslator> m_translator;
    int32_t m_formId = 0;
    QString m_objectType;
    std::weak_ptr<IQELDoc> m_window;
    QPointer<QMdiSubWindow> m_frame;
};

}  // namespace qel
