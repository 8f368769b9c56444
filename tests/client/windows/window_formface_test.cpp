// "_form_", the data window as its form scripts see it: the properties by
// name (in any letter case), what a change does to the document object and
// its commands, and what the windows publish.
#include "client/windows/wincmd_fixture.h"

#include "client/document/dochooks.h"
#include "client/windows/formface.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using namespace qel::window;
using wincmdtest::CmdRegistry;

// A window as the properties see it.
class FaceHost : public FormFaceHost {
public:
    explicit FaceHost(bool hasKeepFocus) : m_hasKeepFocus(hasKeepFocus) {}
    DocObjectPtr formDoc() const override { return doc; }
    bool formActivated() const override { return active; }
    QString formCaption() const override { return caption; }
    void setFormCaption(const QString& text) override { caption = text; }
    bool* keepFocusOnSave() override { return m_hasKeepFocus ? &keepFocus : nullptr; }

    DocObjectPtr doc = QELDocObject::create();
    bool active = true;
    QString caption = QStringLiteral("Articles");
    bool keepFocus = false;

private:
    bool m_hasKeepFocus;
};

class FormFace : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry = std::make_shared<CmdRegistry>();
        documentHooks().commands = registry;
    }
    void TearDown() override { documentHooks() = DocumentHooks(); }
    // The commands the last change switched, "name=0/1".
    QStringList switched() const
    {
        QStringList out;
        for (const auto& [name, on] : registry->enabled)
            out << name + QLatin1Char('=') + QString::number(int(on));
        return out;
    }
    std::optional<bool> state(const char* command) const
    {
        const auto it = registry->enabled.find(QLatin1String(command));
        return it == registry->enabled.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    std::shared_ptr<CmdRegistry> registry;
};

// Each property read under its name in any case, in the list window (no
// KeepFocusOnSave) and in the single-sheet window; another name is Empty.
TEST_F(FormFace, PropertiesReadByName)
{
    for (const bool sheet : {false, true}) {
        SCOPED_TRACE(sheet ? "single-sheet" : "list");
        FaceHost host(sheet);
        host.doc->isNavigable = true;
        host.doc->useCustomEditFunctions = true;
        host.keepFocus = true;
        const struct {
            const char* name;
            Variant value;
        } cases[] = {
            {"Navigable", Variant(true)},
            {"NAVIGABLE", Variant(true)},
            {"locked", Variant(false)},
            {"CustomEditFunctions", Variant(true)},
            {"caption", Variant(QStringLiteral("Articles"))},
            {"KeepFocusOnSave", sheet ? Variant(true) : Variant()},
            {"Visible", Variant()},
            {"", Variant()},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const Variant v = formProperty(host, QLatin1String(c.name));
            EXPECT_EQ(v.kind(), c.value.kind());
            EXPECT_EQ(v.toText(), c.value.toText());
        }
    }
}

// What a change of each property does: the document's flags, the window's
// caption and focus flag, and the commands it refreshes (none for the edit
// functions and the caption).
TEST_F(FormFace, AChangeAndItsCommandRefresh)
{
    FaceHost host(true);
    host.doc->cmdControl = Variant(true);
    host.doc->isNavigable = true;

    // Navigable off: the navigation commands go off at once.
    setFormProperty(host, QStringLiteral("navigable"), Variant(false));
    EXPECT_FALSE(host.doc->isNavigable);
    EXPECT_EQ(state("cmdDataNext"), false);
    EXPECT_EQ(state("cmdDataPrev"), false);
    registry->enabled.clear();

    // Locked: the lock bit; only the functions menu's state is refreshed.
    setFormProperty(host, QStringLiteral("LOCKED"), Variant(QStringLiteral("True")));
    EXPECT_TRUE(host.doc->Locked());
    EXPECT_TRUE(formProperty(host, QStringLiteral("Locked")).isTrue());
    EXPECT_EQ(state("cmdDataNext"), std::nullopt);
    setFormProperty(host, QStringLiteral("Locked"), Variant(0));
    EXPECT_FALSE(host.doc->Locked());
    registry->enabled.clear();

    setFormProperty(host, QStringLiteral("CustomEditFunctions"), Variant(1));
    EXPECT_TRUE(host.doc->useCustomEditFunctions);
    setFormProperty(host, QStringLiteral("Caption"), Variant(42));
    EXPECT_EQ(host.caption, QStringLiteral("42"));
    setFormProperty(host, QStringLiteral("keepfocusonsave"), Variant(true));
    EXPECT_TRUE(host.keepFocus);
    EXPECT_TRUE(switched().isEmpty()) << switched().join(QLatin1Char(' ')).toStdString();

    // A window that is not the active one turns the refreshed commands off.
    host.active = false;
    host.doc->isNavigable = false;
    setFormProperty(host, QStringLiteral("Navigable"), Variant(true));
    EXPECT_TRUE(host.doc->isNavigable);
    EXPECT_EQ(state("cmdDataNext"), false);

    // Another name changes nothing.
    setFormProperty(host, QStringLiteral("Width"), Variant(100));
    FaceHost list(false);
    setFormProperty(list, QStringLiteral("KeepFocusOnSave"), Variant(true));
    EXPECT_FALSE(list.keepFocus);
}

// A value that is no Boolean (or no text for the caption) raises the
// conversion error and changes nothing.
TEST_F(FormFace, AValueOfTheWrongKindChangesNothing)
{
    FaceHost host(true);
    host.doc->isNavigable = true;
    const struct {
        const char* name;
        Variant value;
        int32_t error;
    } cases[] = {
        {"Navigable", Variant(QStringLiteral("maybe")), 13},
        {"Locked", Variant::null(), 94},
        {"CustomEditFunctions", Variant(QStringLiteral("x")), 13},
        {"Caption", Variant::null(), 94},
        {"KeepFocusOnSave", Variant(QStringLiteral("often")), 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t number = 0;
        try {
            setFormProperty(host, QLatin1String(c.name), c.value);
        } catch (const Error& e) {
            number = e.number();
        }
        EXPECT_EQ(number, c.error);
    }
    EXPECT_TRUE(host.doc->isNavigable);
    EXPECT_FALSE(host.doc->Locked());
    EXPECT_FALSE(host.doc->useCustomEditFunctions);
    EXPECT_EQ(host.caption, QStringLiteral("Articles"));
    EXPECT_FALSE(host.keepFocus);
}

}  // namespace
