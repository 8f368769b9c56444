/*
 * Passes script access to Properties(name) on to the control's functions in m_face: the member
 * table's entries unpack the arguments and call property() or setProperty(), which test that a
 * function is there before calling it.
 */
#include "client/document/uiobject.h"

#include "platform/error.h"

namespace qel {

Variant UIObject::property(const QString& name)
{
    if (!m_face.get)
        return Variant();
    try {
        return m_face.get(name);
    } catch (const Error&) {
        return Variant();   // a property the control does not have reads as Empty
    }
}

void UIObject::setProperty(const QString& name, const Variant& value)
{
    try {
        if (value.isObject()) {
            // Without a set function an object value is dropped, not offered to let.
            if (m_face.set)
                m_face.set(name, value.toObject());
        } else if (m_face.let) {
            m_face.let(name, value);
        }
    } catch (const Error&) {
        qel::reportIgnoredError();
        // a value the control does not take changes nothing
    }
}

const MemberTable* UIObject::memberTable() const
{
    // One static table serves all instances, so its entries cast the object passed in.
    static const MemberTable table(
        QStringLiteral("IQELUIObject"),
        {{QStringLiteral("Properties"),
          [](Object& o, Args& a) -> Variant {
              return static_cast<UIObject&>(o).property(a.empty() ? QString() : a.at(0).toText());
          },
          [](Object& o, Args& a, const Variant& v) {
              static_cast<UIObject&>(o).setProperty(a.empty() ? QString() : a.at(0).toText(), v);
          }}});
    return &table;
}

}  // namespace qel
