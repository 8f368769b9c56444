// The rows browser's tests' fixture: a browser over records of a copy of the
// demo database (the grid's fixture), its layouts and sheets, the container
// that records the notices, and the rows of an invoice as the database holds them.
#pragma once

#include "../grid/grid_fixture.h"
#include "../grid/recording_dialogs.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/gridbutton.h"
#include "client/grid/gridview.h"
#include "components/basic/engine.h"
#include "components/dataserver/server/params.h"
#include "shared/keys.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>

namespace rowstest {

using namespace qel;
using gridtest::CellPtr;
using gridtest::makeCell;
using layout::BrowInfo;
using layout::DSInfo;
using BrowPtr = std::shared_ptr<BrowInfo>;

inline BrowPtr sheetOf(const QString& caption, const QString& expr, const std::vector<CellPtr>& cells = {},
                const QString& order = QStringLiteral("SortNo"))
{
    auto s = BrowInfo::make();
    s->setSlot(BrowInfo::Caption, Variant(caption));
    s->setSlot(BrowInfo::Expr, Variant(expr));
    s->setSlot(BrowInfo::Order, Variant(order));
    // Without cells the cell array stays unset instead of becoming an empty array, so a sheet can
    // be made that names no columns.
    if (!cells.empty())
        s->setCellArray(gridtest::cellArray(cells));
    return s;
}

// Builds a layout whose BrowArray holds the sheets by position. A null entry becomes an Empty
// position, so {A, null, B} keeps B third, and an empty list leaves BrowArray unset, which is a
// layout without sheets.
inline std::shared_ptr<DSInfo> layoutOf(const std::vector<BrowPtr>& sheets, int mode = dispmode::Tabs, int fixedCols = 0)
{
    auto ds = DSInfo::make();
    if (!sheets.empty()) {
        std::vector<Variant> items;
        for (const auto& s : sheets)
            items.push_back(s ? Variant(ObjectPtr(s)) : Variant());
        ds->setBrowArray(Variant(VariantArray::fromList(std::move(items))));
    }
    ds->setSlot(DSInfo::BrowMode, Variant(mode));
    ds->setSlot(DSInfo::FixedCols, Variant(fixedCols));
    return ds;
}

inline std::vector<CellPtr> rowCells()
{
    return {makeCell(1, QStringLiteral("Quantity")), makeCell(1, QStringLiteral("Amount"))};
}

// The sheet's container: records the notices it gets.
class Container : public IQELDoc {
public:
    bool ICallBack(IQELDoc*, const QString& notice) override
    {
        notices << notice;
        return true;
    }
    QStringList notices;
};

// "Doc" of a default-data script: DataObject(name) answers the cache that takes the rows.
class ScriptDoc : public Object {
public:
    // DataObject hands out this one cache whatever name it is asked for; asked keeps the names in
    // call order.
    ds::CachePtr target;
    QStringList asked;
    QString typeName() const override { return QStringLiteral("ScriptDoc"); }

protected:
    const MemberTable* memberTable() const override
    {
        // The table is static and so shared by all instances, which is why the entry captures
        // nothing and reaches its own object through the parameter.
        static const MemberTable table(QStringLiteral("ScriptDoc"),
                                       {{QStringLiteral("DataObject"), nullptr, nullptr, [](Object& o, Args& a) -> Variant {
                                             auto& d = static_cast<ScriptDoc&>(o);
                                             d.asked << a.at(0).toText();
                                             return Variant(ObjectPtr(d.target));
                                         }}});
        return &table;
    }
};

class RowsTest : public gridtest::GridTest {
protected:
    void TearDown() override
    {
        // No error reached the error dialog.
        for (const auto& d : shown)
            ADD_FAILURE() << "error dialog: " << d.prompt.toStdString();
        // The browser holds the address of m_container and works on the fixture's records, so it
        // goes before the base class takes down what it set up.
        m_browser.reset();
        GridTest::TearDown();
    }

    // An invoice with exactly n rows.
    int invoiceWithRows(int n)
    {
        // The lowest ID among the matching invoices is taken, so the same database yields the same
        // invoice on each run.
        return dbValue(QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow GROUP BY IDSDInvoice HAVING COUNT(*) = %1 "
                                      "ORDER BY IDSDInvoice LIMIT 1")
                           .arg(n))
            .toInt();
    }
    QString rowCount(int invoice)
    {
        return dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(invoice));
    }
    QString rowsOf(int invoice, const QString& column)
    {
        // ID settles the order of rows that share a SortNo, so a comparison with the browser's
        // rows does not depend on chance.
        return dbValue(QStringLiteral("SELECT %1 FROM SDInvoiceRow WHERE IDSDInvoice = %2 ORDER BY SortNo, ID")
                           .arg(column)
                           .arg(invoice));
    }

    // A browser over the head record with the layout; shown offscreen when asked.
    QELBrowser& browse(const SDObjectPtr& head, const std::shared_ptr<DSInfo>& layout, bool show = false)
    {
        // A second call replaces the browser of the first, so the returned reference holds until
        // the next browse or TearDown.
        m_browser = std::make_unique<QELBrowser>();
        m_browser->resize(800, 300);
        // The container comes before the layout and the record, so notices sent while these load
        // are recorded too.
        m_browser->SetContainer(&m_container);
        EXPECT_TRUE(m_browser->InitLayout(Variant(ObjectPtr(layout))));
        if (head) {
            EXPECT_TRUE(m_browser->Init(head, head->Bookmark()));
        }
        if (show)
            m_browser->show();
        settle();
        return *m_browser;
    }
    QELBrowser& browseInvoice(int invoice, bool show = false)
    {
        m_head = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=%1").arg(invoice));
        return browse(m_head, layoutOf({sheetOf(QStringLiteral("Rows"), QStringLiteral("SDInvoiceRow"), rowCells())}), show);
    }
    // The rows of a cache not marked deleted.
    static int liveRows(const ds::CachePtr& c)
    {
        // Walks the cache with its own cursor, which afterwards stands past the last row if there
        // were rows; a caller that needs a current row has to move again. Three rows with one
        // marked deleted count 2.
        int n = 0;
        if (c->RecordCount() > 0)
            for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
                n += c->GetProp(ds::cacheprop::Deleted).isTrue() ? 0 : 1;
        return n;
    }
    ds::CachePtr invoiceRows()
    {
        // The key is the sheet's expression with "_" appended. Null comes back when no sheet data
        // is registered under it.
        const SDObjectPtr d = m_browser->sheetData(QStringLiteral("SDInvoiceRow_"));
        return d ? d->Data() : nullptr;
    }

    // Members are destroyed in reverse order, so the browser goes before the head record and the
    // container it points to.
    Container m_container;
    SDObjectPtr m_head;
    std::unique_ptr<QELBrowser> m_browser;
};

}  // namespace rowstest
