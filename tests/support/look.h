// The look of a window as users see it, in every language the program ships
// and at the normal and a larger font: a test shows its window, calls
// `look(window, name)`, and the test fails for every text the window cuts;
// the picture is saved as <build>/screenshots/<language>-<size>/<name>.png.
//
// A text is cut when a label, button, check box, radio button, tool button
// with a caption, tab, group box title, column or row header section or an
// entry of a list or tree is narrower (or lower) than its text at the
// widget's font, or shows it elided ("...") without a tool tip that holds the
// whole text; when a menu bar pushes a menu into its overflow; when a widget
// lies outside its parent; when a window is larger than 1280x800 or narrower
// than its title.
//
// A window also fails on what it shows wrongly (`readFaults`): in Estonian,
// Latvian and Finnish a text that is an English text of the program's text
// tables reading otherwise in that language, or an internal name (a table,
// field or command name of the program); in every language a title or
// caption with a leading or trailing blank or a doubled one, a menu item
// without an access key or with one another item of its menu has, and two
// controls of a dialog (buttons, check boxes, radio buttons, labels of a
// control) with the same access key. At the larger font a window also
// fails on a text smaller than the application's font (`smallTexts`).
//
//     class InvoiceLook : public qeltest::look::LookTest {};
//     TEST_P(InvoiceLook, TheDialog)
//     {
//         InvoiceDialog d;
//         look(&d, QStringLiteral("invoice-dialog"));
//     }
//     QEL_LOOK_TEST_SUITE(InvoiceLook);
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QFont>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qeltest::look {

// The largest window a 1280x800 screen shows whole.
inline const QSize LargestWindow(1280, 800);
// The larger font: a third over the program's own default of 9 points, as a
// user who chose a larger font size (or a desktop with larger fonts) sees.
constexpr int LargePointSize = 12;

// One way the windows are seen: a language of the program at a font size.
struct Look {
    int language;       // lang::English, ...
    const char* code;   // "en", "et", "lv", "fi"
    bool large;         // at LargePointSize, else the application's own font
};

// A look in test failure messages: "lv_large".
void PrintTo(const Look& look, std::ostream* os);

// The four languages at the normal and the larger font.
std::vector<Look> everyLook();
// "en_normal", "fi_large": the name of a case in the test's name.
std::string lookName(const ::testing::TestParamInfo<Look>& info);
// "en-normal", "fi-large": the folder of the look's pictures.
QString folderName(const Look& look);

// A test's own data (a name, a prompt) in the look's language, as a user of
// that language types it: the pictures of a language show no English.
QString said(const Look& look, const char* en, const char* et, const char* lv, const char* fi);

// What the window cuts, a readable line for each fault; empty when nothing.
// The window is laid out first (a hidden window is shown).
QStringList cutTexts(QWidget* window);
// What the window shows wrongly in the language (lang::Estonian, ...), a
// readable line for each fault; empty when nothing. `name` is the picture's
// name, which the allow-list of names a person is meant to read goes by.
QStringList readFaults(QWidget* window, int language, const QString& name = QString());
// What the window shows smaller than the application's font (the font a
// user chose): a widget that keeps a font of its own does not follow the
// choice. The large looks run it; `name` as for readFaults.
QStringList smallTexts(QWidget* window, const QString& name = QString());
// <build>/screenshots/<folder>/<name>.png
QString picturePath(const QString& folder, const QString& name);
// The window's picture at picturePath(folder, name).
bool savePicture(QWidget* window, const QString& folder, const QString& name);

// The look put in place while it lives: the program's language and, for a
// large look, the application font at LargePointSize; both put back after.
class LookScope {
public:
    explicit LookScope(const Look& look);
    ~LookScope();
    LookScope(const LookScope&) = delete;
    LookScope& operator=(const LookScope&) = delete;

private:
    int m_language = 0;
    int m_adminLanguage = 0;
    QFont m_font;
};

// Saves the window's picture in the look's folder and fails the running
// test for each text the window cuts.
void lookAt(const Look& look, QWidget* window, const QString& name);

// A parameterised fixture over a base fixture (a database, a main window):
// each case runs in one look, put in place after the base's SetUp (which may
// set a language of its own) and taken back before its TearDown.
template <class Base>
class LookOf : public Base, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        Base::SetUp();
        m_scope = std::make_unique<LookScope>(GetParam());
    }
    void TearDown() override
    {
        m_scope.reset();
        Base::TearDown();
    }

    void look(QWidget* window, const QString& name) { lookAt(GetParam(), window, name); }
    void look(QWidget* window, const char* name) { lookAt(GetParam(), window, QLatin1String(name)); }
    QString said(const char* en, const char* et, const char* lv, const char* fi) const
    {
        return qeltest::look::said(GetParam(), en, et, lv, fi);
    }
    // The folder name of this case's pictures.
    QString folder() const { return folderName(GetParam()); }

private:
    std::unique_ptr<LookScope> m_scope;
};

// A window's look test without a fixture of its own.
using LookTest = LookOf<::testing::Test>;

}  // namespace qeltest::look

// Runs a LookTest fixture's tests in every look.
#define QEL_LOOK_TEST_SUITE(Fixture)                                                                               \
    INSTANTIATE_TEST_SUITE_P(Looks, Fixture, ::testing::ValuesIn(::qeltest::look::everyLook()),                   \
                             ::qeltest::look::lookName)
