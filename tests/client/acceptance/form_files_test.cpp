// Form-definition files as the demo administrator moves forms between
// databases: the forms list of the settings folder, three rows selected by
// their row selectors, File > Export into a folder typed into the dialog
// (OK All), then, logged on to another database that lacks those forms,
// File > Import of the three files chosen in the file dialog; the rows the
// other database gets are the demo's, column by column. On SQLite.
#include "client_fixture.h"

#include "client/program/clientprogram.h"
#include "client/shell/logon/logon.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTreeWidget>

namespace acctest {
namespace {

const QStringList kIndexes = {QStringLiteral("QELGRPriceListList"), QStringLiteral("QELGRPriceListDoc"),
                              QStringLiteral("QELGRCompanyList")};

class FormFiles : public ClientTest {
protected:
    // Replaces a box's text by typing, as a user does.
    void retype(QLineEdit* box, const QString& text)
    {
        screen.click(box);
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(text);
    }
    // Settings in the navigator's tree, then the list scrolled with End to
    // its last shortcut, Forms, which is double-clicked.
    QMdiSubWindow* openFormsList()
    {
        QTreeWidget* tree = navigatorTree();
        QListWidget* list = navigatorList();
        if (!tree || !list)
            return nullptr;
        const auto folder = tree->findItems(QStringLiteral("Settings"), Qt::MatchFixedString | Qt::MatchRecursive);
        if (folder.isEmpty())
            return nullptr;
        screen.click(tree->viewport(), Screen::cellPoint(tree, tree->indexFromItem(folder.front())));
        QList<QListWidgetItem*> found;
        if (!screen.waitFor([&] {
                return !(found = list->findItems(QStringLiteral("Forms (list)"), Qt::MatchFixedString)).isEmpty();
            }))
            return nullptr;
        screen.click(list->viewport(), Screen::cellPoint(list, list->model()->index(0, 0)));
        screen.key(Qt::Key_End);
        QPoint at(-1, -1);
        if (!screen.waitFor([&] { return (at = Screen::cellPoint(list, list->indexFromItem(found.front()))) != QPoint(-1, -1); }))
            return nullptr;
        screen.doubleClick(list->viewport(), at);
        QMdiSubWindow* opened = nullptr;
        screen.waitFor([&] {
            QMdiSubWindow* active = area()->activeSubWindow();
            if (active && active->isVisible() && active->windowTitle().contains(QStringLiteral("Forms")))
                opened = active;
            return opened != nullptr;
        });
        return opened;
    }
    QString formColumn(const QString& db, const QString& column, const QString& index)
    {
        return rawValue(db, QStringLiteral("SELECT %1 FROM QELForms WHERE QELIndex = '%2'").arg(column, index));
    }
};

TEST_F(FormFiles, ThreeFormsExportedFromTheListAndImportedIntoAnotherDatabase)
{
    // The other database: the demo without the three forms.
    const QString other = path(QStringLiteral("Other.sqlite"));
    ASSERT_TRUE(QFile::copy(m_source, other));
    const QString listed = QStringLiteral("'") + kIndexes.join(QStringLiteral("','")) + QStringLiteral("'");
    rawExec(other, QStringLiteral("UPDATE QELShortcut SET IDQELForms = NULL WHERE IDQELForms IN "
                                  "(SELECT ID FROM QELForms WHERE QELIndex IN (%1))")
                       .arg(listed));
    rawExec(other, QStringLiteral("DELETE FROM QELForms WHERE QELIndex IN (%1)").arg(listed));
    ASSERT_EQ(rawValue(other, QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE QELIndex IN (%1)").arg(listed)),
              QStringLiteral("0"));
    const QString folder = path(QStringLiteral("exported"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // The three rows selected in the forms list.
    QMdiSubWindow* list = openFormsList();
    ASSERT_TRUE(list);
    QAbstractItemView* rows = Screen::views(list).value(0);
    ASSERT_TRUE(rows);
    ASSERT_TRUE(screen.waitFor([&] { return Screen::find(rows, kIndexes.front()).first >= 0; }))
        << Screen::columnCaptions(rows).join(u'|').toStdString() << " / " << Screen::cellText(rows, 0, 0).toStdString()
        << " / " << list->windowTitle().toStdString();
    for (const QString& index : kIndexes) {
        const int row = Screen::find(rows, index).first;
        ASSERT_GE(row, 0) << index.toStdString();
        ASSERT_TRUE(screen.clickSelector(rows, row, index == kIndexes.front() ? Qt::NoModifier : Qt::ControlModifier))
            << index.toStdString() << " not in view";
    }
    Screen::shot(list, QStringLiteral("form_files_list"));

    // File > Export: the dialog proposes a file in the documents folder;
    // the folder typed instead, OK All writes the three without asking.
    QString proposed;
    screen.handle(QStringLiteral("OK All"), [&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("newName"));
        ASSERT_TRUE(name);
        proposed = name->text();
        Screen::shot(dialog, QStringLiteral("form_files_export"));
        retype(name, QDir(folder).filePath(QFileInfo(QDir::fromNativeSeparators(proposed)).fileName()));
        screen.click(Screen::button(dialog, QStringLiteral("OK All")));
    });
    screen.answer(QStringLiteral("OK"));
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("File"), QStringLiteral("Export")}));
    QStringList files;
    ASSERT_TRUE(screen.waitFor([&] {
        files = QDir(folder).entryList({QStringLiteral("*.qfm")}, QDir::Files, QDir::Name);
        return files.size() == 3 && screen.boxes().size() == 2;
    })) << files.join(u' ').toStdString();
    std::vector<Box> boxes = screen.takeBoxes();
    EXPECT_TRUE(boxes.at(0).title.contains(QStringLiteral("Export Screen Forms"))) << boxes.at(0).title.toStdString();
    EXPECT_TRUE(boxes.at(1).text.contains(QStringLiteral("Export finished"))) << boxes.at(1).text.toStdString();
    for (const QString& index : kIndexes)
        EXPECT_EQ(files.filter(u'~' + index + u'~').size(), 1) << index.toStdString();

    // The program ends; it starts again on the other database.
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    ASSERT_TRUE(screen.waitFor([this] { return !m_program->logon() || m_program->logon()->isUnloaded(); }));
    m_program.reset();
    Screen::settle();
    m_program = std::make_unique<qel::ClientProgram>();
    ASSERT_FALSE(m_program->start({other}).has_value());
    ASSERT_TRUE(screen.waitFor([this] { return m_program->logon() && m_program->logon()->isVisible(); }));
    logOn();
    screen.takeBoxes();

    // File > Import: the folder typed, "..." chooses the three files in the
    // file dialog, OK All imports them without previews.
    list = openFormsList();
    ASSERT_TRUE(list);
    screen.handle(QStringLiteral("browse"), [&](QWidget* dialog) {
        auto* source = dialog->findChild<QLineEdit*>(QStringLiteral("oldName"));
        ASSERT_TRUE(source);
        retype(source, folder + u'/');
        QAbstractButton* browse = dialog->findChild<QAbstractButton*>(QStringLiteral("CmdBrowse"));
        ASSERT_TRUE(browse);
        // The file dialog opens after this answer returns.
        QTimer::singleShot(0, dialog, [this, browse] { screen.click(browse); });
    });
    screen.handle(QStringLiteral("three files"), [&](QWidget* chooser) {
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        retype(name, u'"' + files.join(QStringLiteral("\" \"")) + u'"');
        screen.key(Qt::Key_Return);
    });
    screen.answer(QStringLiteral("OK All"));
    screen.answer(QStringLiteral("OK"));
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("File"), QStringLiteral("Import")}));
    ASSERT_TRUE(screen.waitFor([&] { return screen.boxes().size() == 4; }));
    boxes = screen.takeBoxes();
    EXPECT_TRUE(boxes.at(3).text.contains(QStringLiteral("Import finished"))) << boxes.at(3).text.toStdString();
    EXPECT_TRUE(screen.unplanned().isEmpty()) << screen.unplanned().join(u'|').toStdString();

    // Each form as the demo has it, column by column.
    for (const QString& index : kIndexes) {
        ASSERT_EQ(formColumn(other, QStringLiteral("COUNT(*)"), index), QStringLiteral("1")) << index.toStdString();
        for (const char* column : {"Name", "Name_ENG", "Name_RUS", "Name_LAT", "Name_LIT", "Name_FIN", "QelID", "Type",
                                   "Code", "DXCode", "HelpID", "Comments", "Layout", "Script", "sys_flags", "xLeft",
                                   "xTop", "Width", "Height"}) {
            const QString c = QString::fromLatin1(column);
            EXPECT_EQ(formColumn(other, c, index), formColumn(m_source, c, index)) << index.toStdString() << " " << column;
        }
    }
    // The list shows them.
    rows = Screen::views(list).value(0);
    ASSERT_TRUE(rows);
    for (const QString& index : kIndexes)
        EXPECT_TRUE(screen.waitFor([&] { return Screen::find(rows, index).first >= 0; })) << index.toStdString();
}

}  // namespace
}  // namespace acctest
