// A form's layout script as a data window runs it: the form row's Layout
// text, run in a Basic engine of its own with the layout object of the
// window class (DSInfo under "-DS.", MDInfo under "-MD.") or, for old-style
// scripts, the document object under "-DocOB.", and the error of the last
// run.
#pragma once

#include "client/shell/forms/windowkinds.h"
#include "platform/object.h"

#include <QtCore/QString>

#include <memory>

namespace qel::layout {
class LayoutObject;
}  // namespace qel::layout

namespace qel::window {

class LayoutScript {
public:
    // The form row's layout text as read; forgets the last run's error.
    void load(const QString& text);
    // The text as written back to the form row.
    void setText(const QString& text) { m_text = text; }
    const QString& text() const { return m_text; }
    // "description (line)" of the last run that failed, "" otherwise.
    const QString& error() const { return m_error; }
    bool empty() const { return m_text.trimmed().isEmpty(); }

    // Runs the text for the window class. Answers the layout object the
    // script filled (null for an old-style script or a text without a
    // layout section); raises the engine's error, as procedure, when the
    // script fails.
    std::shared_ptr<layout::LayoutObject> run(const WindowKindInfo& kind, const ObjectPtr& docObject,
                                              const QString& procedure);

private:
    QString m_text;
    QString m_error;
};

}  // namespace qel::window
