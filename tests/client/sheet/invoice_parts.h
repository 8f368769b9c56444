// What the sheet's database tests and the save child share: the header
// layout of an invoice (document number and reference) and a rows part that
// writes invoice rows in the save's transaction.
#pragma once

#include "client/sheet/qeldocsheet.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/cellinfo.h"
#include "components/layout/sheetinfo.h"

#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace sheettest {

// Row 0: "Number" DocNo; row 1: "Reference" ReferenceNo.
inline std::shared_ptr<qel::layout::DSInfo> invoiceLayout()
{
    using qel::layout::CellInfo;
    auto cell = [](int type, const QString& expr) {
        auto c = CellInfo::make();
        c->setType(type);
        c->setExpr(expr);
        c->setCaption(expr);
        c->setEditable(type != 0);
        c->setVisible(true);
        return c;
    };
    qel::header::CellGrid g(2, 2);
    g.set(0, 0, cell(0, QStringLiteral("Number")));
    g.set(0, 1, cell(1, QStringLiteral("DocNo")));
    g.set(1, 0, cell(0, QStringLiteral("Reference")));
    g.set(1, 1, cell(1, QStringLiteral("ReferenceNo")));
    auto ds = qel::layout::DSInfo::make();
    ds->setCellArray(g.toVariant());
    ds->setSlot(qel::layout::DSInfo::ColWidth, qel::Variant(QStringLiteral("1;2")));
    return ds;
}

// The invoice layout over the rows browser: one sheet of the invoice's
// rows (in ID order) whose editable columns show these fields.
inline std::shared_ptr<qel::layout::DSInfo> invoiceLayoutWithRows(const QStringList& fields)
{
    using namespace qel;
    auto layout = invoiceLayout();
    auto rowsSheet = layout::BrowInfo::make();
    rowsSheet->setSlot(layout::BrowInfo::Expr, Variant(QStringLiteral("SDInvoiceRow")));
    rowsSheet->setSlot(layout::BrowInfo::Order, Variant(QStringLiteral("ID")));
    std::vector<Variant> cells;
    for (const QString& field : fields) {
        auto cell = layout::CellInfo::make();
        cell->setType(1);
        cell->setExpr(field);
        cell->setCaption(field);
        cell->setEditable(true);
        cell->setVisible(true);
        cell->setWidth(1500);
        cells.push_back(Variant(ObjectPtr(cell)));
    }
    rowsSheet->setCellArray(Variant(VariantArray::fromList(std::move(cells))));
    layout->setBrowArray(Variant(VariantArray::fromList({Variant(ObjectPtr(rowsSheet))})));
    layout->setSlot(layout::DSInfo::Browser, Variant(true));
    return layout;
}

// Rows written with the document: `count` invoice rows of the document the
// sheet shows, through the connection of its data (the save's transaction);
// beforeRow runs before each row (a test may fail or end the program there).
class InvoiceRows : public QWidget, public qel::IQELDoc, public qel::SheetPartOps {
public:
    explicit InvoiceRows(QWidget* parent) : QWidget(parent), m_doc(qel::QELDocObject::create()) {}

    bool Init(const qel::SDObjectPtr& data, const qel::Variant&) override
    {
        m_data = data;
        return true;
    }
    bool Refresh(const qel::SDObjectPtr& data, const qel::Variant&, const qel::Variant&) override
    {
        if (data)
            m_data = data;
        return true;
    }
    bool AddNew() override { return true; }
    bool InitLayout(const qel::Variant&) override { return true; }
    bool SetContainer(qel::IQELDoc*) override { return true; }
    qel::DocObjectPtr DocOB() override { return m_doc; }
    bool Update(bool ask, bool) override
    {
        if (ask || count == 0)
            return true;
        const qel::ds::CachePtr head = m_data->Data();
        const int32_t id = head->Field(QStringLiteral("ID")).toLongOr(0);
        const auto connection = head->Connection();
        for (int i = 0; i < count; ++i) {
            if (beforeRow)
                beforeRow(i);
            connection->insertRow(QStringLiteral("SDInvoiceRow"),
                                  {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity"),
                                   QStringLiteral("Price")},
                                  {qel::Variant(id), qel::Variant(i + 1), qel::Variant(double(i % 7 + 1)),
                                   qel::Variant(2.5)});
        }
        return true;
    }

    int count = 0;
    std::function<void(int)> beforeRow;

private:
    qel::DocObjectPtr m_doc;
    qel::SDObjectPtr m_data;
};

inline qel::SheetParts invoiceRowsParts(InvoiceRows** made)
{
    qel::SheetParts parts;
    parts.rows = [made](QWidget* parent) {
        auto* r = new InvoiceRows(parent);
        *made = r;
        return qel::SheetPart{r, r, std::shared_ptr<qel::SheetPartOps>(std::shared_ptr<qel::SheetPartOps>(), r)};
    };
    return parts;
}

}  // namespace sheettest
