// Qt's own dialogs and menus as the program shows them (the print setup and
// its printer properties, the font dialog, the file dialogs, the context menu
// of text boxes, OK and Cancel of a button box, the input dialog) speak the
// program's language: every text they ask Qt for has an answer in Estonian,
// Latvian and Finnish; and each looks whole in every look.
#include "client/shell/print/printsetup.h"
#include "shared/filedialog.h"
#include "shared/qttexts.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>

using namespace qel;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Asked last of all translators (installed first): it sees exactly the texts
// no other translator answers, and answers none itself.
class Unanswered : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* comment, int) const override
    {
        texts.insert({QString::fromUtf8(context), QString::fromUtf8(source),
                      comment ? QString::fromUtf8(comment) : QString()});
        return QString();
    }
    QStringList lines() const
    {
        QStringList out;
        for (const auto& [context, source, comment] : texts)
            out << context + QStringLiteral(" \"") + source + QStringLiteral("\"");
        return out;
    }
    mutable std::set<std::tuple<QString, QString, QString>> texts;
};

// A file dialog as the program opens its own.
std::unique_ptr<QFileDialog> fileDialog(filedialog::Kind kind, const QString& folder)
{
    return filedialog::make(kind, nullptr, QString(), folder, {QStringLiteral("Text (*.txt)")});
}

// The print setup as the command shows it, with the printer's properties
// (a modal dialog of its own, closed once built).
void showPrintSetup()
{
    QPrinter printer;
    const std::unique_ptr<QPrintDialog> dialog =
        printing::makeSetupDialog(printer, printing::setupflag::PageRange, nullptr);
    dialog->show();
    settle();
    auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties"));
    ASSERT_TRUE(properties);
    QTimer::singleShot(0, [] {
        settle();
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    properties->click();
    dialog->reject();
}

void showEveryQtDialog(const QString& folder)
{
    showPrintSetup();
    {
        QFontDialog dialog;
        dialog.setOption(QFontDialog::ScalableFonts);
        dialog.show();
        settle();
    }
    for (filedialog::Kind kind : {filedialog::Kind::OpenFile, filedialog::Kind::Folder, filedialog::Kind::SaveFile}) {
        const auto dialog = fileDialog(kind, folder);
        dialog->show();
        settle();
        dialog->setViewMode(QFileDialog::Detail);
        settle();
    }
    {
        QLineEdit line(QStringLiteral("text"));
        delete line.createStandardContextMenu();
        QPlainTextEdit box(QStringLiteral("text"));
        delete box.createStandardContextMenu();
    }
    {
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
        buttons.show();
        QInputDialog number;
        number.setInputMode(QInputDialog::IntInput);
        number.show();
        settle();
    }
}

class QtDialogTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        m_language = UIStrings::UILanguage();
        QtTexts::follow();
        ASSERT_TRUE(m_folder.isValid());
        QDir(m_folder.path()).mkpath(QStringLiteral("folder"));
    }
    void TearDown() override { UIStrings::setUILanguage(m_language); }

    QTemporaryDir m_folder;

private:
    int m_language = 0;
};

TEST_F(QtDialogTexts, EveryTextOfQtsDialogsIsInTheLanguage)
{
    for (int language : {lang::Estonian, lang::Latvian, lang::Finnish}) {
        UIStrings::setUILanguage(lang::English);
        Unanswered unanswered;
        QCoreApplication::installTranslator(&unanswered);
        UIStrings::setUILanguage(language);   // its translators come after, so they are asked first
        unanswered.texts.clear();
        showEveryQtDialog(m_folder.path());
        QCoreApplication::removeTranslator(&unanswered);
        EXPECT_TRUE(unanswered.texts.empty())
            << language << ": " << unanswered.lines().join(QStringLiteral(", ")).toStdString();
    }
}

// Without our own table Estonian would stay English: the check sees it.
TEST_F(QtDialogTexts, TheCheckSeesATextLeftInEnglish)
{
    UIStrings::setUILanguage(lang::English);
    Unanswered unanswered;
    QCoreApplication::installTranslator(&unanswered);
    QFontDialog dialog;
    dialog.show();
    settle();
    QCoreApplication::removeTranslator(&unanswered);
    EXPECT_TRUE(unanswered.texts.count({QStringLiteral("QFontDialog"), QStringLiteral("Select Font"), QString()}));
}

// A file dialog starts in the folder of the file given (chosen), or the
// nearest folder that is there when that one is not made yet.
TEST(FileDialog, StartsAtTheNearestFolderThatIsThere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkpath(QStringLiteral("QEL60DB"));
    const struct {
        const char* start;
        const char* shown;   // the folder the dialog shows
    } cases[] = {
        {"/QEL60DB/Demo.sqlite", "/QEL60DB"},
        {"/missing/deeper/Demo.sqlite", ""},
        {"/QEL60DB", "/QEL60DB"},
    };
    for (const auto& c : cases) {
        const auto dialog =
            filedialog::make(filedialog::Kind::OpenFile, nullptr, QString(), folder.path() + QLatin1String(c.start));
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                  QDir(folder.path() + QLatin1String(c.shown)).canonicalPath())
            << c.start;
    }
}

// The dialogs in every look.
class QtDialogLook : public qeltest::look::LookTest {};

TEST_P(QtDialogLook, PrintSetupFontAndFileDialogs)
{
    QPrinter printer;
    const std::unique_ptr<QPrintDialog> print =
        printing::makeSetupDialog(printer, printing::setupflag::PageRange, nullptr);
    look(print.get(), "qt-print-setup");
    print->reject();

    QFontDialog font;
    font.setOption(QFontDialog::ScalableFonts);
    look(&font, "qt-font-dialog");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto open = fileDialog(filedialog::Kind::OpenFile, folder.path());
    look(open.get(), "qt-file-dialog");
    // One that Qt opens itself (the print dialog's output file), fitted as
    // the program shows it.
    filedialog::fitEveryDialog();
    QFileDialog qts(nullptr, QString(), folder.path());
    qts.setOption(QFileDialog::DontUseNativeDialog);
    qts.setAcceptMode(QFileDialog::AcceptSave);
    qts.setViewMode(QFileDialog::Detail);
    look(&qts, "qt-file-dialog-of-qt");

    QInputDialog line;
    line.setInputMode(QInputDialog::IntInput);
    line.setWindowTitle(UIStrings::GetUIString(5));
    look(&line, "qt-input-dialog");
}

QEL_LOOK_TEST_SUITE(QtDialogLook);

}  // namespace
