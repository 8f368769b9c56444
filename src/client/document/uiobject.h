// UIObject: the face a control shows the form scripts (IQELUIObject), one
// indexed property, Properties(name), read, written and set to an object
// through the control's own functions. A failing call ends quietly; once the
// control is gone (detach) the calls read Empty and change nothing.
#pragma once

#include "platform/object.h"

#include <functional>
#include <memory>

namespace qel {

class UIObject : public Object {
public:
    struct Face {
        std::function<Variant(const QString& name)> get;
        std::function<void(const QString& name, const Variant& value)> let;
        std::function<void(const QString& name, const ObjectPtr& object)> set;   // may be empty
    };
    explicit UIObject(Face face) : m_face(std::move(face)) {}
    static std::shared_ptr<UIObject> make(Face face) { return std::make_shared<UIObject>(std::move(face)); }

    // The control is gone.
    void detach() { m_face = Face(); }
    Variant property(const QString& name);
    // An object value goes to the set form, any other to the let form.
    void setProperty(const QString& name, const Variant& value);
    QString typeName() const override { return QStringLiteral("IQELUIObject"); }

protected:
    const MemberTable* memberTable() const override;

private:
    Face m_face;
};

}  // namespace qel
