// The file dialog control: what it asks of the chooser (folder, name, filters,
// multi-selection) and what it reads back (FileName, FileNames, Path,
// FilterIndex, DialogCanceled and its CancelDialog signal). A fake chooser
// answers as the user would; no real dialog is shown.
#include "support/qstring_print.h"

#include "shared/filedialogcontrol.h"
#include "shared/uiglobal.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QWidget>

namespace {

using namespace qel;
using filedialog::Answer;
using filedialog::Request;

// Replaces the program-wide chooser with one that records each request in asked and returns
// answer. A test fills answer before it opens the dialog; an answer without paths counts as a
// cancel.
class FileDialogControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // chooser() gives access to the function the dialogs call, so assigning to it swaps the
        // chooser for the whole program. The lambda reads answer when called, so a test can change
        // the reply between two dialogs.
        filedialog::chooser() = [this](const Request& r) {
            asked.push_back(r);
            return answer;
        };
    }
    void TearDown() override
    {
        // The chooser set in SetUp, or by a test, must not outlive the fixture it may point to.
        // The program kind is put back as well, because one test changes it to Admin.
        filedialog::chooser() = filedialog::showChooser;
        UIGlobal::setProgramKind(ProgramKind::Client);
    }

    std::vector<Request> asked;
    Answer answer;
};

TEST_F(FileDialogControl, APresetWithAFolderOpensThereWithTheRestAsTheName)
{
    FileDialog d;
    d.setInitDir(QStringLiteral("/elsewhere"));
    d.setFileName(QStringLiteral("/data/orders.txt"));
    answer.paths = QStringList{QStringLiteral("/data/orders.txt")};
    // The preset's folder wins over "/elsewhere", and the part after the last slash becomes the
    // name. An accepted choice also replaces FileName, which is why the preset is set again before
    // each further call.
    ASSERT_TRUE(d.ShowOpen());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, filedialog::Kind::OpenFile);
    EXPECT_EQ(asked[0].folder, QStringLiteral("/data/"));
    EXPECT_EQ(asked[0].fileName, QStringLiteral("orders.txt"));
    // Without a folder in the preset the initial folder is the control's; a
    // save never splits the preset.
    d.setFileName(QStringLiteral("orders.txt"));
    ASSERT_TRUE(d.ShowOpen());
    EXPECT_EQ(asked[1].folder, QStringLiteral("/elsewhere"));
    EXPECT_EQ(asked[1].fileName, QStringLiteral("orders.txt"));
    d.setFileName(QStringLiteral("/data/orders.txt"));
    ASSERT_TRUE(d.ShowSave());
    EXPECT_EQ(asked[2].kind, filedialog::Kind::SaveFile);
    EXPECT_EQ(asked[2].folder, QStringLiteral("/elsewhere"));
    EXPECT_EQ(asked[2].fileName, QStringLiteral("/data/orders.txt"));
}

TEST_F(FileDialogControl, ChosenFilesGiveFullPathsAndTheirFolder)
{
    // FileName is the first chosen file and Path its folder without a closing slash, except at the
    // root, where "/a.txt" gives "/". In the third row b.txt comes before a.txt, which would show
    // up if the list were sorted.
    const struct {
        QStringList chosen;
        QString fileName;
        QString path;
    } cases[] = {
        {{"/data/a.txt"}, "/data/a.txt", "/data"},
        {{"/a.txt", "/b.txt"}, "/a.txt", "/"},   // the root keeps its separator, nothing doubled
        {{"/data/x/b.txt", "/data/x/a.txt"}, "/data/x/b.txt", "/data/x"},
        {{"/c.txt"}, "/c.txt", "/"},
    };
    for (const auto& c : cases) {
        // A new control for each row keeps the previous row's FileName from acting as the preset
        // of the next. The requests do pile up in asked, so the last one is read.
        FileDialog d;
        d.setFlags(cdl::OFNAllowMultiselect);
        answer.paths = c.chosen;
        ASSERT_TRUE(d.ShowOpen());
        EXPECT_TRUE(asked.back().multiSelect);
        EXPECT_EQ(d.FileName(), c.fileName);
        EXPECT_EQ(d.FileNames(), std::optional<QStringList>(c.chosen));   // in the dialog's order
        EXPECT_EQ(d.Path(), c.path) << c.fileName.toStdString();
    }
    // The same call without the flag asks for a single file, so multi-selection depends on the
    // flag and not on the number of files chosen.
    FileDialog single;
    answer.paths = QStringList{QStringLiteral("/data/a.txt")};
    ASSERT_TRUE(single.ShowOpen());
    EXPECT_FALSE(asked.back().multiSelect);
}

TEST_F(FileDialogControl, NoFileNameGivesNoCollectionAndAPresetGivesItself)
{
    FileDialog d;
    EXPECT_EQ(d.FileNames(), std::nullopt);
    d.setFileName(QStringLiteral("   "));
    // A name made of spaces counts as no name. The result is nullopt and not an empty list, so
    // callers must test for a value before they use the list.
    EXPECT_EQ(d.FileNames(), std::nullopt);
    EXPECT_EQ(d.Path(), QString());
    d.setFileName(QStringLiteral("report.pdf"));
    EXPECT_EQ(d.FileNames(), std::optional<QStringList>(QStringList{QStringLiteral("report.pdf")}));
    EXPECT_EQ(d.Path(), QString());
}

TEST_F(FileDialogControl, CancelIsSignalledOnceAndTheNextChoiceClearsIt)
{
    FileDialog d;
    QSignalSpy cancelled(&d, &FileDialog::CancelDialog);
    d.setFileName(QStringLiteral("/data/kept.txt"));
    // Nothing was put into answer, so its empty path list makes this a cancel. The flag, the
    // signal and the false result come together, and the preset file name is kept.
    EXPECT_FALSE(d.ShowOpen());
    EXPECT_TRUE(d.DialogCanceled());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(d.FileName(), QStringLiteral("/data/kept.txt"));   // a cancel changes no result
    // A chooser that fails is a cancel too, never an error to the caller.
    filedialog::chooser() = [](const Request&) -> Answer { throw std::runtime_error("no display"); };
    EXPECT_FALSE(d.ShowSave());
    EXPECT_EQ(cancelled.count(), 2);
    // The 0 is the filter the user left selected, counted from 0. A successful choice clears
    // DialogCanceled and sends no signal, so the count stays at 2.
    filedialog::chooser() = [](const Request&) { return Answer{{QStringLiteral("/data/new.txt")}, 0}; };
    EXPECT_TRUE(d.ShowSave());
    EXPECT_FALSE(d.DialogCanceled());
    EXPECT_EQ(cancelled.count(), 2);
    EXPECT_EQ(d.FileName(), QStringLiteral("/data/new.txt"));
}

TEST_F(FileDialogControl, FiltersArePairsCountedFromOne)
{
    // The text holds pairs of description and patterns split by "|". A ";" between patterns
    // becomes a space and "*.*" becomes "*", so "Text files|*.txt;*.csv" gives "Text files (*.txt
    // *.csv)". A description without patterns, as in the third row, gets "*".
    const struct {
        const char* filter;
        QStringList nameFilters;
    } cases[] = {
        {"Text files|*.txt;*.csv|All files|*.*", {"Text files (*.txt *.csv)", "All files (*)"}},
        {"PDF (*.pdf)|*.pdf", {"PDF (*.pdf)"}},   // a description naming its pattern keeps it once
        {"*.*", {"*.* (*)"}},                     // the default: every file
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filedialog::nameFiltersOf(QString::fromUtf8(c.filter)), c.nameFilters) << c.filter;

    FileDialog d;
    d.setFilter(QStringLiteral("Text files|*.txt|PDF|*.pdf|All files|*.*"));
    // Index 2 is the PDF pair and reaches the chooser as 1. The chooser answers 0, so
    // FilterIndex() then reads 1: the property holds the preset before the call and the user's
    // choice after it.
    d.setFilterIndex(2);
    answer = Answer{{QStringLiteral("/x/y.txt")}, 0};
    ASSERT_TRUE(d.ShowOpen());
    EXPECT_EQ(asked.back().filterIndex, 1);   // the chooser counts from 0
    EXPECT_EQ(asked.back().nameFilters.size(), 3);
    EXPECT_EQ(d.FilterIndex(), 1);            // the user's choice, counted from 1
    d.setFilterIndex(0);                      // 0 is the first
    ASSERT_TRUE(d.ShowOpen());
    // 0 and 1 both stand for the first pair; taking one from 0 without a check would give the
    // chooser -1.
    EXPECT_EQ(asked.back().filterIndex, 0);
}

TEST_F(FileDialogControl, AFolderIsChosenInTheClientOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget owner;
    FileDialog d;
    d.sethWndOwner(&owner);
    d.setDialogTitle(QStringLiteral("Where to"));
    d.setInitDir(dir.path());
    answer.paths = QStringList{dir.path()};
    bool allowNew = false;
    ASSERT_TRUE(d.ShowOpenFolder(allowNew));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, filedialog::Kind::Folder);
    EXPECT_EQ(asked[0].owner, &owner);
    EXPECT_EQ(asked[0].title, QStringLiteral("Where to"));
    // QDir objects are compared instead of strings, so a closing separator on one of the paths
    // makes no difference.
    EXPECT_EQ(QDir(asked[0].folder), QDir(dir.path()));
    EXPECT_FALSE(asked[0].allowNewFolder);
    EXPECT_EQ(d.Folder(), QDir::toNativeSeparators(dir.path()));

    QSignalSpy cancelled(&d, &FileDialog::CancelDialog);
    answer.paths.clear();
    EXPECT_FALSE(d.ShowOpenFolder(allowNew));
    EXPECT_TRUE(d.DialogCanceled());
    EXPECT_EQ(cancelled.count(), 1);

    // The administration program has no folder browse here: nothing is
    // asked, nothing signalled, DialogCanceled untouched.
    UIGlobal::setProgramKind(ProgramKind::Admin);
    // A folder is ready to be returned, so the false below cannot come from an empty answer. The
    // size of asked stays at 2, the two calls made as Client, and DialogCanceled still holds the
    // earlier cancel.
    answer.paths = QStringList{dir.path()};
    EXPECT_FALSE(d.ShowOpenFolder(allowNew));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(d.DialogCanceled());
}

TEST_F(FileDialogControl, TheCellButtonsChooseThroughTheProgramWideControl)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    answer.paths = QStringList{file};
    // The starting path is an existing folder, so it becomes the folder of the request and the
    // name stays empty. Further down the path of a file is split into folder and name, although
    // a.txt was never created.
    EXPECT_EQ(chooseForCell(nullptr, dir.path(), false), std::optional<QString>(file));
    EXPECT_EQ(QDir(asked.back().folder), QDir(dir.path()));
    EXPECT_EQ(asked.back().fileName, QString());
    EXPECT_EQ(chooseForCell(nullptr, file, false), std::optional<QString>(file));
    EXPECT_EQ(asked.back().fileName, QStringLiteral("a.txt"));
    // The choice is left in the shared control, so its FileName outlasts the call. Code that uses
    // this control must set what it needs and not count on an empty one.
    EXPECT_EQ(FileDialog::programWide().FileName(), file);
    answer.paths.clear();
    // The last argument asks for a folder in place of a file. A cancel gives nullopt, which lets
    // the caller tell it from a chosen path.
    EXPECT_EQ(chooseForCell(nullptr, dir.path(), true), std::nullopt);
    EXPECT_EQ(asked.back().kind, filedialog::Kind::Folder);
}

}  // namespace
