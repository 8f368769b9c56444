// The advanced search dialog driven by keys and clicks over the articles of
// a demo copy: typed text searched by Enter and a hit chosen by Enter; the
// later rows opening in turn and a blank connector dropping its row; the
// group row; records max, numbers and listed fields refused with a message;
// the mode switch and the place kept at the simple height; the program's
// kept dialog hiding on close with its texts; its look.
#include "advsearch_fixture.h"

#include "client/document/cellvalue.h"
#include "client/search/advsearchdialog.h"
#include "client/search/hitsview.h"
#include "look.h"
#include "shared/plugman.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace gridtest {
namespace {

using namespace qel;
using search::AdvSearchDialog;

void clearPlace()
{
    for (const char* key : {"ASLeft", "ASTop", "ASWidth", "ASHeight"})
        QELSettings::instance().Delete(QLatin1String(key));
}

// The dialog over the articles as an article code cell opens it, "Code,Name"
// searched by Code first; the group row and the detailed rows shown or not.
void prepareCodeSearch(AdvSearchDialog& d, const ds::CachePtr& articles, bool groupAndDetailed)
{
    d.setFieldName(QStringLiteral("Code"));
    d.setWindowTitle(QStringLiteral("GRArticle.Code: ") + UIStrings::GetUIString(424));
    d.setFieldsList(QStringLiteral("Code,Name"));
    d.setDataOB(articles);
    d.setShowSimple(true);
    d.setShowGroup(groupAndDetailed);
    d.setShowDetailed(groupAndDetailed);
}

class AdvSearchDialogTest : public ArticleRows {
protected:
    void SetUp() override
    {
        ArticleRows::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clearPlace();
    }
    void TearDown() override
    {
        m_dialog.reset();
        search::releaseAdvSearchDialog();
        ArticleRows::TearDown();
    }
    // The dialog over the articles, "Name,Code" searched by Name first, shown.
    AdvSearchDialog& open(bool detailed = false, bool group = false)
    {
        m_dialog = std::make_unique<AdvSearchDialog>();
        prepare(*m_dialog, detailed, group);
        return *m_dialog;
    }
    void prepare(AdvSearchDialog& d, bool detailed, bool group)
    {
        d.setFieldName(QStringLiteral("Name"));
        d.setWindowTitle(QStringLiteral("Article: ") + UIStrings::GetUIString(424));
        d.setFieldsList(QStringLiteral("Name,Code"));
        d.setFilter(QString());
        d.setDataOB(m_articles);
        d.setShowSimple(true);
        d.setShowGroup(group);
        d.setShowDetailed(detailed);
        if (group)
            d.SetGroupOB(dataObject(QStringLiteral("GRArticleCat"), QString(), QStringLiteral("Code"))->Data(), 0);
        d.show();
        QApplication::setActiveWindow(&d);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<AdvSearchDialog> m_dialog;
};

TEST_F(AdvSearchDialogTest, TypedTextIsSearchedByEnterAndAHitChosenByEnter)
{
    AdvSearchDialog& d = open();
    EXPECT_EQ(QApplication::focusWidget(), d.searchText(0));
    EXPECT_FALSE(d.searchButton()->isEnabled());
    EXPECT_FALSE(d.selectButton()->isEnabled());
    typeInto(d.searchText(0), QStringLiteral("ab'c"));
    EXPECT_TRUE(d.searchButton()->isDefault());
    pressKey(Qt::Key_Return);
    EXPECT_EQ(d.searchCondition(), QStringLiteral(" Name LIKE 'ab''c*' "));
    // The hits: the first field first, then the rest of the list.
    EXPECT_EQ(shownColumn(d.hits(), 0), (QStringList{QStringLiteral("ab'c one"), QStringLiteral("AB'C two")}));
    EXPECT_EQ(shownColumn(d.hits(), 1), (QStringList{QStringLiteral("QS1"), QStringLiteral("QS2")}));
    EXPECT_EQ(QApplication::focusWidget(), d.hits());
    EXPECT_TRUE(d.selectButton()->isEnabled());
    EXPECT_TRUE(d.selectButton()->isDefault());
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.Canceled());
    EXPECT_EQ(d.ID(), articleId("QS2"));
    EXPECT_EQ(d.ID(), articleId("QS2"));   // read again: the same record
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();

    // Shown again: cancelled until chosen; a search that finds nothing has no hits to choose.
    d.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.Canceled());
    typeInto(d.searchText(0), QStringLiteral("no such article"));
    click(d.searchButton());
    EXPECT_EQ(d.hits()->rows(), 0);
    EXPECT_FALSE(d.selectButton()->isEnabled());
    EXPECT_EQ(beeps, 0);
    click(d.cancelButton());
    EXPECT_TRUE(d.Canceled());
    EXPECT_FALSE(d.isVisible());
}

TEST_F(AdvSearchDialogTest, TheSupplierSourceIsSearchedAndSelectCopiesTheArticleOnce)
{
    // The program's plug-ins: the shipped price-list plug-in; the demo
    // defines its source "Supplier prices".
    clsPlugMan man;
    ASSERT_TRUE(man.Create({QStringLiteral(QEL_SHIPPED_PLUGINS)}));
    clsPlugMan::setProgram(&man);
    struct Reset {
        ~Reset() { clsPlugMan::setProgram(nullptr); }
    } reset;
    int32_t copied = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0)
            open(true, true);
        else
            prepare(*m_dialog, true, true);
        AdvSearchDialog& d = *m_dialog;
        ASSERT_TRUE(d.registerList()->isVisible());
        ASSERT_EQ(d.registerList()->count(), 2);
        EXPECT_EQ(d.registerList()->itemText(0), QStringLiteral("<QEL>"));
        EXPECT_FALSE(d.ExternalMode());   // each use starts in the own register
        choose(d.registerList(), QStringLiteral("Supplier prices"));
        ASSERT_TRUE(d.ExternalMode());
        choose(d.fieldList(0), QStringLiteral("Name"));
        typeInto(d.searchText(0), QStringLiteral("Claw"));
        click(d.searchButton());
        EXPECT_EQ(d.searchCondition(), QStringLiteral("NAME LIKE 'Claw*'"));
        EXPECT_EQ(shownColumn(d.hits(), 0), QStringList{QStringLiteral("4711")});
        click(d.selectButton());
        EXPECT_FALSE(d.Canceled());
        const int32_t id = d.ID();
        EXPECT_EQ(id, articleId("EXT-4711"));
        if (round == 0)
            copied = id;
        else
            EXPECT_EQ(id, copied);   // the second Select finds the first copy
        // Back in the own register the caller's fields return.
        d.show();
        choose(d.registerList(), QStringLiteral("<QEL>"));
        EXPECT_FALSE(d.ExternalMode());
        EXPECT_EQ(d.fieldName(), QStringLiteral("Name"));
        EXPECT_EQ(d.FieldsList(), QStringLiteral("Name,Code"));
        click(d.cancelButton());
    }
    EXPECT_GT(copied, 0);
}

TEST_F(AdvSearchDialogTest, LaterRowsOpenInTurnAndABlankConnectorDropsItsRow)
{
    AdvSearchDialog& d = open();
    EXPECT_FALSE(d.fieldList(1)->isVisible());
    click(d.modeButton());
    ASSERT_TRUE(d.ShowDetailed());
    EXPECT_EQ(d.modeButton()->text(), UIStrings::GetUIString(776));
    // Nothing in the first row: the second waits.
    EXPECT_FALSE(d.connectorList(1)->isEnabled());
    EXPECT_FALSE(d.searchButton()->isEnabled());
    typeInto(d.searchText(0), QStringLiteral("ab'c"));
    EXPECT_TRUE(d.connectorList(1)->isEnabled());
    EXPECT_FALSE(d.fieldList(1)->isEnabled());
    choose(d.connectorList(1), UIStrings::GetUIString(782));
    EXPECT_TRUE(d.fieldList(1)->isEnabled());
    // The field list of a row that was closed when the fields came has no choice yet.
    EXPECT_EQ(d.fieldList(1)->currentIndex(), -1);
    EXPECT_FALSE(d.conditionList(1)->isEnabled());
    choose(d.fieldList(1), QStringLiteral("Code"));
    EXPECT_TRUE(d.conditionList(1)->isEnabled());
    EXPECT_TRUE(d.searchText(1)->isEnabled());
    choose(d.conditionList(1), UIStrings::GetUIString(784));
    EXPECT_FALSE(d.connectorList(2)->isEnabled());
    typeInto(d.searchText(1), QStringLiteral("QS2"));
    EXPECT_TRUE(d.connectorList(2)->isEnabled());
    click(d.searchButton());
    EXPECT_EQ(d.searchCondition(), QStringLiteral(" Name LIKE 'ab''c*' AND Code = 'QS2' "));
    EXPECT_EQ(shownColumn(d.hits(), 1), QStringList{QStringLiteral("QS2")});

    // The blank connector: the row closes, keeps its texts, and is left out.
    choose(d.connectorList(1), QStringLiteral(" "));
    EXPECT_FALSE(d.searchText(1)->isEnabled());
    EXPECT_EQ(d.searchText(1)->text(), QStringLiteral("QS2"));
    click(d.searchButton());
    EXPECT_EQ(d.searchCondition(), QStringLiteral(" Name LIKE 'ab''c*' "));
    EXPECT_EQ(d.hits()->rows(), 2);

    // The first row emptied closes the search whatever the others hold.
    typeInto(d.searchText(0), QString());
    EXPECT_FALSE(d.searchButton()->isEnabled());
    EXPECT_FALSE(d.connectorList(1)->isEnabled());
    // Without rows to search, nothing is offered either.
    typeInto(d.searchText(0), QStringLiteral("x"));
    EXPECT_TRUE(d.searchButton()->isEnabled());
    d.release();
    EXPECT_FALSE(d.searchButton()->isEnabled());
}

TEST_F(AdvSearchDialogTest, WhatCannotBeSearchedIsAMessageAndNothingIsSearched)
{
    AdvSearchDialog& d = open();
    typeInto(d.searchText(0), QStringLiteral("ab'c"));
    const QString rangeMessage = UIStrings::GetUIString(1471, {Variant(100000)});
    for (const char* records : {"abc", "0", "-1", "100001", "5 OR 1=1"}) {
        SCOPED_TRACE(records);
        prompts.clear();
        typeInto(d.recordsText(), QString::fromLatin1(records));
        click(d.searchButton());
        EXPECT_EQ(prompts, QStringList{rangeMessage});
        EXPECT_EQ(d.hits()->rows(), 0);
        EXPECT_EQ(QApplication::focusWidget(), d.recordsText());
    }
    prompts.clear();
    typeInto(d.recordsText(), QStringLiteral("1"));
    click(d.searchButton());
    EXPECT_EQ(d.hits()->rows(), 1);
    typeInto(d.recordsText(), QString());
    click(d.searchButton());
    EXPECT_EQ(d.hits()->rows(), 2);
    EXPECT_TRUE(prompts.isEmpty());

    // A number field takes numbers only; the hits of the last search stay.
    const QString statement = d.lastStatement();
    d.setFieldsList(QStringLiteral("Name,Code,Cost"));
    choose(d.fieldList(0), QStringLiteral("Cost"));
    typeInto(d.searchText(0), QStringLiteral("twelve"));
    click(d.searchButton());
    EXPECT_EQ(prompts, QStringList{cellvalue::misfitText(cellvalue::Misfit::Number)});
    EXPECT_EQ(d.lastStatement(), statement);
    EXPECT_EQ(QApplication::focusWidget(), d.searchText(0));
    prompts.clear();
    typeInto(d.searchText(0), QStringLiteral("12,5"));
    click(d.searchButton());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(shownColumn(d.hits(), 1), QStringList{QStringLiteral("QS5")});

    // A listed field the register does not have.
    prompts.clear();
    d.setFieldsList(QStringLiteral("Name,Code,Name FROM QELUser"));
    typeInto(d.searchText(0), QStringLiteral("ab'c"));
    click(d.searchButton());
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(1470, {Variant(QStringLiteral("Name FROM QELUser")),
                                                                 Variant(QStringLiteral("GRArticle"))})});
    EXPECT_TRUE(d.lastStatement().contains(QStringLiteral("Cost = 12.5")));
}

TEST_F(AdvSearchDialogTest, TheGroupRowSearchesWithinAGroup)
{
    AdvSearchDialog& d = open(true, true);
    ASSERT_TRUE(d.groupList()->isVisible());
    EXPECT_FALSE(d.registerList()->isVisible());
    // A blank entry, then the codes in order.
    ASSERT_GT(d.groupList()->count(), 2);
    EXPECT_EQ(d.groupList()->itemText(0), QStringLiteral(" "));
    EXPECT_LT(QString::localeAwareCompare(d.groupList()->itemText(1), d.groupList()->itemText(2)), 0);
    EXPECT_EQ(d.IDGroup(), 0);
    choose(d.groupList(), QStringLiteral("QG"));
    EXPECT_EQ(d.IDGroup(), m_group);
    choose(d.conditionList(0), UIStrings::GetUIString(786));
    typeInto(d.searchText(0), QStringLiteral("ab'c"));
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(d.groupJoin());
    EXPECT_EQ(shownColumn(d.hits(), 1), (QStringList{QStringLiteral("QS1"), QStringLiteral("QS3")}));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(d.ID(), articleId("QS1"));
    EXPECT_EQ(d.IDGroup(), m_group);
    // The group list filled again keeps the group asked for.
    d.SetGroupOB(nullptr, m_group);
    EXPECT_EQ(d.groupList()->currentText(), QStringLiteral("QG"));
    // The blank entry, or the simple mode: no group.
    d.show();
    choose(d.groupList(), QStringLiteral(" "));
    EXPECT_EQ(d.IDGroup(), 0);
    choose(d.groupList(), QStringLiteral("QG"));
    click(d.modeButton());
    EXPECT_EQ(d.IDGroup(), 0);
    click(d.searchButton());
    EXPECT_FALSE(d.groupJoin());
    EXPECT_EQ(shownColumn(d.hits(), 1), (QStringList{QStringLiteral("QS1"), QStringLiteral("QS2"), QStringLiteral("QS3")}));
}

// Under a caller's filter the register's own rows are narrowed by both
// conditions (the group by its relation rows; records max plays no part),
// and a listed path is read through the rows' links.
TEST_F(AdvSearchDialogTest, ACallersFilterNarrowsTheRegistersOwnRows)
{
    AdvSearchDialog& d = open(true, true);
    d.setFilter(QStringLiteral("Code LIKE 'QS*'"));
    d.setFieldsList(QStringLiteral("Name,Code,GRUnit.Code"));
    choose(d.conditionList(0), UIStrings::GetUIString(786));
    typeInto(d.searchText(0), QStringLiteral("ab'c"));
    typeInto(d.recordsText(), QStringLiteral("1"));
    click(d.searchButton());
    EXPECT_FALSE(d.groupJoin());
    EXPECT_EQ(shownColumn(d.hits(), 1), (QStringList{QStringLiteral("QS1"), QStringLiteral("QS2"), QStringLiteral("QS3")}));
    EXPECT_EQ(shownColumn(d.hits(), 2), (QStringList{QString(), QStringLiteral("pcs"), QString()}));
    choose(d.groupList(), QStringLiteral("QG"));
    click(d.searchButton());
    EXPECT_EQ(shownColumn(d.hits(), 1), (QStringList{QStringLiteral("QS1"), QStringLiteral("QS3")}));
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(d.Canceled());
    EXPECT_EQ(d.ID(), articleId("QS3"));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
}

TEST_F(AdvSearchDialogTest, TheModeChangesTheHeightAndThePlaceKeepsTheSimpleHeight)
{
    AdvSearchDialog& d = open(false, true);
    const int simple = d.height();
    EXPECT_GE(d.width(), 6000 / TwipsPerPixel);
    click(d.modeButton());
    const int extra = d.detailedExtra();
    EXPECT_GT(extra, 0);
    EXPECT_EQ(d.height(), simple + extra);
    EXPECT_TRUE(d.groupList()->isVisible());
    // No smaller than the mode's least size.
    d.resize(10, 10);
    EXPECT_GE(d.width(), 6000 / TwipsPerPixel);
    EXPECT_GE(d.height(), 3015 / TwipsPerPixel + extra);
    d.resize(d.width() + 40, simple + extra + 30);
    const QSize size = d.size();
    // The close box hides the dialog, cancelled, and keeps the place.
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Canceled());
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("ASWidth")).toInt(), size.width() * TwipsPerPixel);
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("ASHeight")).toInt(), (simple + 30) * TwipsPerPixel);

    // The next dialog starts at the simple height; the detailed mode adds its rows.
    AdvSearchDialog next;
    EXPECT_EQ(next.size(), QSize(size.width(), simple + 30));
    next.setShowGroup(true);
    next.setShowDetailed(true);
    EXPECT_EQ(next.height(), simple + 30 + extra);
    // The group row hidden in detailed mode takes its own height away.
    next.setShowGroup(false);
    EXPECT_LT(next.detailedExtra(), extra);
    EXPECT_EQ(next.height(), simple + 30 + next.detailedExtra());
}

TEST_F(AdvSearchDialogTest, TheProgramsDialogIsKeptHiddenWithItsTexts)
{
    AdvSearchDialog& d = search::advSearchDialog();
    EXPECT_EQ(&d, &search::advSearchDialog());
    prepare(d, true, false);
    typeInto(d.searchText(0), QStringLiteral("kept"));
    typeInto(d.recordsText(), QStringLiteral("7"));
    pressKey(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Canceled());
    EXPECT_EQ(&d, &search::advSearchDialog());
    d.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.searchText(0)->text(), QStringLiteral("kept"));
    EXPECT_EQ(d.recordsText()->text(), QStringLiteral("7"));
    EXPECT_TRUE(d.ShowDetailed());
    // Esc cancels too.
    typeInto(d.searchText(0), QStringLiteral("x"));
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Canceled());
}

// The kept dialog follows a switch of the language while it is open: its
// buttons and the words of its lists, each entry keeping its choice.
TEST_F(AdvSearchDialogTest, TheKeptDialogFollowsASwitchOfTheLanguage)
{
    const int before = UIStrings::UILanguage();
    AdvSearchDialog& d = search::advSearchDialog();
    prepare(d, true, false);
    QComboBox* condition = d.conditionList(1);
    condition->setCurrentIndex(condition->findData(int(search::AdvMatch::Contains)));
    for (const int language : {lang::Estonian, lang::Latvian, lang::Finnish}) {
        UIStrings::setUILanguage(language);
        EXPECT_EQ(d.searchButton()->text(), UIStrings::GetUIString(10)) << language;
        EXPECT_EQ(d.selectButton()->text(), UIStrings::GetUIString(9)) << language;
        EXPECT_EQ(d.modeButton()->text(), UIStrings::GetUIString(776)) << language;   // detailed: "Simple"
        EXPECT_EQ(condition->currentText(), UIStrings::GetUIString(786)) << language;
        EXPECT_EQ(d.connectorList(1)->itemText(d.connectorList(1)->findData(int(search::AdvJoin::Or))),
                  UIStrings::GetUIString(783))
            << language;
    }
    UIStrings::setUILanguage(before);
    pressKey(Qt::Key_Escape);
}

// Keys typed as the focus comes to the search box stand whole: its text is
// selected when the events at hand are handled only if nothing was typed by
// then, so a quick typist's second key does not replace the first. A click
// with nothing typed still selects the text. The search then finds the
// article on both databases.
class AdvSearchTypedAhead : public OnBothBackends<ArticleRows> {
protected:
    void TearDown() override
    {
        m_dialog.reset();
        OnBothBackends<ArticleRows>::TearDown();
    }
    std::unique_ptr<AdvSearchDialog> m_dialog;
};
QEL_DATA_BACKENDS(AdvSearchTypedAhead);

// Each key as the keyboard sends it, the events it brings handled before the next.
void typeAsAUser(const QString& text)
{
    for (const QChar c : text) {
        QWidget* to = keyTarget();
        ASSERT_TRUE(to);
        QTest::keyClick(to, c.toLatin1());
        QCoreApplication::processEvents();
    }
}

TEST_P(AdvSearchTypedAhead, KeysTypedAsTheFocusComesStandAndTheSearchFindsThem)
{
    clearPlace();
    enum class Comes { WithTheDialog, ByTab, ByAClick };
    const struct {
        const char* name;
        Comes comes;
        const char* typed;
        const char* text;  // the box's text then
        const char* selected;  // its selected text
    } cases[] = {
        {"typed as the dialog comes up", Comes::WithTheDialog, "QS2", "QS2", ""},
        {"typed as Tab brings the focus back", Comes::ByTab, "QS1", "QS1", ""},
        {"a click, nothing typed", Comes::ByAClick, "", "QS1", "QS1"},
    };
    m_dialog = std::make_unique<AdvSearchDialog>();
    AdvSearchDialog& d = *m_dialog;
    prepareCodeSearch(d, m_articles, false);
    // Each case starts from the text the case before searched.
    QLineEdit* box = d.searchText(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.comes) {
        case Comes::WithTheDialog:
            d.show();
            QApplication::setActiveWindow(&d);
            box->setFocus(Qt::ActiveWindowFocusReason);
            break;
        case Comes::ByTab:
            d.cancelButton()->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            box->setFocus(Qt::BacktabFocusReason);
            break;
        case Comes::ByAClick:
            d.cancelButton()->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            break;
        }
        typeAsAUser(QLatin1String(c.typed));
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), QLatin1String(c.text));
        EXPECT_EQ(box->selectedText(), QLatin1String(c.selected));
        pressKey(Qt::Key_Return);
        EXPECT_EQ(shownColumn(d.hits(), 0), QStringList{QLatin1String(c.text)});
    }
}

class AdvSearchLook : public qeltest::look::LookOf<ArticleRows> {
protected:
    int demoLanguage() const override { return GetParam().language; }
    void TearDown() override
    {
        m_dialog.reset();
        qeltest::look::LookOf<ArticleRows>::TearDown();
    }
    std::unique_ptr<AdvSearchDialog> m_dialog;
};

TEST_P(AdvSearchLook, DetailedWithTheGroupAndHits)
{
    clearPlace();
    m_dialog = std::make_unique<AdvSearchDialog>();
    AdvSearchDialog& d = *m_dialog;
    prepareCodeSearch(d, m_articles, true);
    d.SetGroupOB(dataObject(QStringLiteral("GRArticleCat"), QString(), QStringLiteral("Code"))->Data(), 0);
    d.show();
    d.searchText(0)->setText(QStringLiteral("A10"));
    d.search();
    ASSERT_GT(d.hits()->rows(), 0);
    look(&d, "advanced-search-detailed");
    d.setShowDetailed(false);
    look(&d, "advanced-search-simple");
}
QEL_LOOK_TEST_SUITE(AdvSearchLook);

}  // namespace
}  // namespace gridtest
