// The data windows as the main window opens them: the factory behind
// MainWindowHost::formWindows. It makes the window class of the form's kind
// and runs the creation sequence: the document object's links and rights,
// the form descriptor of the shortcut, the layout script of the form row,
// the data object loaded with the opener's order and filter, the binding.
#pragma once

#include "client/document/formcache.h"
#include "client/shell/forms/formopen.h"
#include "client/windows/datawindow.h"

#include <QtCore/QPointer>

class QMdiArea;

#include <functional>
#include <memory>

namespace qel {

// One opened window as the opener keeps it; the widget belongs to its sub-window.
class DataFormWindow : public FormWindow {
public:
    explicit DataFormWindow(DataWindow* window);
    ~DataFormWindow() override;

    QWidget* widget() override;
    bool load(const FormRequest& request, const QString& order, const QString& filter) override;
    void focusHeader() override;

    DataWindow* window() const { return m_window.data(); }

private:
    QPointer<DataWindow> m_window;
};

class DataWindowFactory : public FormWindowFactory {
public:
    struct Host {
        // The main window's document object: every data window becomes its
        // layout child. Empty: none.
        std::function<DocObjectPtr()> mainDoc;
        // The user's rights on a type (URights); empty: the session's object rights.
        std::function<int32_t(const QString& type, int16_t serverId)> rights;
    };
    DataWindowFactory() = default;
    explicit DataWindowFactory(Host host) : m_host(std::move(host)) {}

    std::unique_ptr<FormWindow> create(WindowClass windowClass, const FormRequest& request) override;
    // A new window of the class, not yet loaded (the factory of the class's
    // row in the registry of window kinds); nullptr for a class without one.
    static DataWindow* newWindow(WindowClass windowClass);

    // The creation sequence on a new window; with data the window shows
    // that data object instead of loading the form's records.
    bool load(DataWindow& window, const FormRequest& request, const QString& order, const QString& filter,
              const SDObjectPtr& data = nullptr, const ObjectPtr& scriptParent = nullptr);

    // A window for a form cache's link (DocumentHooks::createLinkForm): the
    // form by its id or index, in the kind asked for, loaded and kept hidden
    // in the MDI area until the cache shows it; nullptr when the form is not
    // found or the user may not read its data.
    IQELForm* createLinkForm(LinkFormRequest& request);
    // The window of a resolved link form, loaded and hidden in the link area.
    IQELForm* openLinkWindow(const FormRequest& request, const LinkFormRequest& link);
    // The area link windows live in; empty: the main window's.
    void setLinkArea(std::function<QMdiArea*()> area) { m_linkArea = std::move(area); }
    // Asks every open window's link cache to free its hidden link windows.
    static void freeLinkWindows();

    // The factory the program gives its main window.
    static DataWindowFactory& program();
    void setHost(Host host) { m_host = std::move(host); }

private:
    Host m_host;
    std::function<QMdiArea*()> m_linkArea;
};

// Each class of data window's factory in the registry of window kinds
// (client/shell/forms/windowkinds.h); newWindow installs them at its first call.
void installWindowFactories();
// Link windows of the form caches are made by the program's factory; the
// window factories installed.
void installDataWindows();

// What the opener needs of a form object the navigator or the link bar chose.
FormRequest formRequestOf(const FormObject& form);

}  // namespace qel
