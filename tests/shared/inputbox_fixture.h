// What the input box's tests share: list values, the inputs by item, a box
// shown and active so keys and focus reach it, a callback object, and the
// user's locale and date pattern set for a test and put back after.
#pragma once

#include "components/dataserver/server/params.h"
#include "shared/datetyping.h"
#include "shared/inputbox.h"

#include <QtCore/QLocale>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace inputboxtest {

inline qel::Variant list(std::initializer_list<const char*> entries)
{
    std::vector<qel::Variant> items;
    for (const char* e : entries)
        items.push_back(qel::Variant(QString::fromUtf8(e)));
    return qel::Variant(qel::VariantArray::fromList(std::move(items)));
}

template <class W>
W* inputOf(qel::InputBox& box, const char* item)
{
    return qobject_cast<W*>(box.input(QString::fromLatin1(item)));
}

// The box on the screen and active, as the user has it.
inline std::unique_ptr<qel::InputBox> shownBox(const qel::ds::ParamsPtr& bag, int32_t buttons = qel::inputbox::OkCancel)
{
    auto box = std::make_unique<qel::InputBox>(bag, buttons, QStringLiteral("Box"));
    box->show();
    QApplication::setActiveWindow(box.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(box.get()));
    return box;
}

// The object in "CallBack": each Notify goes to the test's function.
class Callback : public qel::Object {
public:
    struct Call {
        int32_t index;
        int32_t code;
        QString item;
        QString valueThen;   // the changed item's value when Notify came
    };
    using Body = std::function<bool(const qel::ds::ParamsPtr& bag, const QString& item)>;
    explicit Callback(Body body) : m_body(std::move(body)) {}

    qel::Variant call(const QString& name, qel::Args& args) override
    {
        EXPECT_EQ(name, QStringLiteral("Notify"));
        auto bag = std::dynamic_pointer_cast<qel::ds::IQELParamsImpl>(args[3].toObject());
        EXPECT_TRUE(bag);
        const QString item = args[2].toText();
        calls.push_back({args[0].toLongOr(0), args[1].toLongOr(0), item, bag->Item(item).toText()});
        return qel::Variant(m_body(bag, item));
    }
    QString typeName() const override { return QStringLiteral("Callback"); }

    std::vector<Call> calls;

private:
    Body m_body;
};

// The user's locale while it lives.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// The program's date pattern while it lives.
class PatternScope {
public:
    explicit PatternScope(const QString& regionalText) : m_saved(qel::DatePattern::current())
    {
        qel::DatePattern::setCurrent(*qel::DatePattern::fromRegionalText(regionalText));
    }
    ~PatternScope() { qel::DatePattern::setCurrent(m_saved); }

private:
    qel::DatePattern m_saved;
};

}  // namespace inputboxtest
