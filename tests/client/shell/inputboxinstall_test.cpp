// The input box as the client installs it: the documents' hook shows it, and
// its prompts and "Translate" items go through the first logged-on session.
#include "../data/servfunc_fixture.h"
#include "client/data/sessions.h"
#include "client/document/dochooks.h"
#include "client/shell/shellservices.h"
#include "shared/inputbox.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

using namespace qel;

class InputBoxInstallTest : public sftest::ServFuncTest {
protected:
    // Sessions, hooks and the interface language are global to the test program, so they are reset
    // here before the base class takes down its own fixture; otherwise they would carry over into
    // later tests.
    void TearDown() override
    {
        Sessions::clear();
        documentHooks().inputBox = nullptr;
        inputBoxHooks() = InputBoxHooks();
        UIStrings::setUILanguage(m_language);
        ServFuncTest::TearDown();
    }

    // Read when the fixture is constructed, before the test switches to Estonian.
    int m_language = UIStrings::UILanguage();
};

TEST_P(InputBoxInstallTest, PromptsAndTranslatedItemsGoThroughTheFirstSession)
{
    installInputBox();
    UIStrings::setUILanguage(lang::Estonian);
    auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params());
    bag->setItem(QStringLiteral("Code"), Variant(QStringLiteral("Name")));
    // Marks the item's value for translation; the prompt is looked up without such a mark.
    bag->setItem(QStringLiteral("Code"), QStringLiteral("Translate"), Variant(true));
    const auto shown = [&] {
        QString prompt, text;
        // The input box is modal and blocks the call below, so the timer is started first and
        // fires inside the box's own event loop. There it reads the prompt and the text and
        // accepts the box, which lets the call return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            prompt = box->prompt(QStringLiteral("Code"))->text();
            text = qobject_cast<QLineEdit*>(box->input(QStringLiteral("Code")))->text();
            box->accept();
        });
        EXPECT_TRUE(documentHooks().inputBox(bag, inputbox::OkCancel, QString()));
        return std::pair{prompt, text};
    };

    // No session logged on: the names as they are.
    EXPECT_EQ(shown(), (std::pair{QStringLiteral("Code"), QStringLiteral("Name")}));

    // With these rows the prompt Code becomes Kood and the value Name becomes Nimi, but not until
    // a session is published through which they can be read.
    raw(QStringLiteral("INSERT INTO QELLanguage (Name, ENG, EST) VALUES ('Code', 'Code', 'Kood')"));
    raw(QStringLiteral("INSERT INTO QELLanguage (Name, ENG, EST) VALUES ('Name', 'Name', 'Nimi')"));
    Sessions::publish(m_admin);
    EXPECT_EQ(shown(), (std::pair{QStringLiteral("Kood"), QStringLiteral("Nimi")}));
    // The answer in the identifiers' language.
    EXPECT_EQ(bag->Item(QStringLiteral("Code")).toText(), QStringLiteral("Name"));
}

QEL_SERVFUNC_BACKENDS(InputBoxInstallTest);

}  // namespace
