// What the advanced search's tests share: input as a user gives it to the
// dialog, and articles they look for, added to the demo copy: QS1 "ab'c
// one", QS2 "AB'C two" (unit pcs), QS3 "x ab'c", QS4 "50%off", QS5 "50 off"
// (cost 12.5), QS6 "5_x"; QS1 and QS3 in the group QG.
#pragma once

#include "../grid/grid_fixture.h"

#include "client/search/hitsview.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace gridtest {

// Input as a user gives it to the dialog.
inline void click(QWidget* w)
{
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->metaObject()->className();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
}

// Types into a line box as a user does: clicked, its text selected, the keys.
inline void typeInto(QLineEdit* box, const QString& text)
{
    click(box);
    box->selectAll();
    if (text.isEmpty())
        pressKey(Qt::Key_Delete);
    else
        typeKeys(text);
}

// Chooses the entry of a list that begins with the text, by the arrow keys.
inline void choose(QComboBox* list, const QString& text)
{
    ASSERT_TRUE(list->isVisible() && list->isEnabled());
    int target = -1;
    for (int i = 0; i < list->count() && target < 0; ++i)
        if (list->itemText(i).startsWith(text, Qt::CaseInsensitive))
            target = i;
    ASSERT_GE(target, 0) << text.toStdString();
    list->setFocus();
    while (list->currentIndex() != target) {
        const int before = list->currentIndex();
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(list->currentIndex(), before);
    }
    QCoreApplication::processEvents();
}

inline QStringList shownColumn(search::HitsView* hits, int col)
{
    QStringList texts;
    for (int r = 0; r < hits->model()->rowCount(); ++r)
        texts << hits->model()->data(hits->model()->index(r, col), Qt::DisplayRole).toString();
    return texts;
}

class ArticleRows : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const struct {
            const char* code;
            const char* name;
        } rows[] = {{"QS1", "ab''c one"}, {"QS2", "AB''C two"}, {"QS3", "x ab''c"},
                    {"QS4", "50%off"},    {"QS5", "50 off"},    {"QS6", "5_x"}};
        for (const auto& r : rows)
            exec(m_admin, QStringLiteral("INSERT INTO GRArticle (Code, Name, Cost) VALUES ('%1', '%2', 0)")
                              .arg(QLatin1String(r.code), QLatin1String(r.name)));
        exec(m_admin, QStringLiteral("UPDATE GRArticle SET Cost = 12.5 WHERE Code = 'QS5'"));
        exec(m_admin, QStringLiteral("UPDATE GRArticle SET IDGRUnit = (SELECT ID FROM GRUnit WHERE Code = 'pcs') "
                                     "WHERE Code = 'QS2'"));
        exec(m_admin, QStringLiteral("INSERT INTO GRArticleCat (Code, Name) VALUES ('QG', 'Search group')"));
        m_group = dbValue(QStringLiteral("SELECT ID FROM GRArticleCat WHERE Code = 'QG'")).toInt();
        for (const char* code : {"QS1", "QS3"})
            exec(m_admin, QStringLiteral("INSERT INTO GRArticleCATREL (IDGRArticle, IDGRArticleCat) SELECT ID, %1 FROM "
                                         "GRArticle WHERE Code = '%2'")
                              .arg(m_group)
                              .arg(QLatin1String(code)));
        m_articles = dataObject(QStringLiteral("GRArticle"))->Data();
        ASSERT_TRUE(m_articles);
    }
    int32_t articleId(const char* code)
    {
        return dbValue(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = '%1'").arg(QLatin1String(code))).toInt();
    }

    qel::ds::CachePtr m_articles;
    int32_t m_group = 0;
};

}  // namespace gridtest
