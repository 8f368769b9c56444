// Every form of the demo database (the template's forms) written as a
// form-definition file and run, as an import runs it, into a target that
// knows every form index under other IDs.
#include "client/grid/grid_fixture.h"
#include "../document/formfile_standin.h"

#include "client/data/sdobject.h"
#include "client/document/formfile.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/layouttext.h"
#include "support/qstring_print.h"

#include <QtCore/QHash>

using namespace qel;
using namespace qel::formfile;
using formfiletest::FormsStandIn;
using formfiletest::Row;
using formfiletest::runFile;

namespace {

// Every form of the template written and run into a target that knows every
// form index under other IDs: each column comes back, the layout's
// references name the same forms, and a second run changes nothing.
class FormFileTemplate : public gridtest::OnBothBackends<gridtest::GridTest> {};

TEST_P(FormFileTemplate, EveryTemplateFormComesBackColumnByColumn)
{
    const SDObjectPtr forms = dataObject(QStringLiteral("QELForms"));
    ASSERT_TRUE(forms);
    const ds::CachePtr source = forms->Data();
    ASSERT_GT(source->RecordCount(), 10);
    QHash<int32_t, QString> sourceIndexes;
    for (source->MoveFirst(); !source->isEOF(); source->MoveNext())
        sourceIndexes.insert(source->Field(QStringLiteral("ID")).toLong(),
                             source->Field(QStringLiteral("QELIndex")).toText());
    auto target = std::make_shared<FormsStandIn>();
    QHash<int32_t, QString> targetIndexes;
    for (const QString& index : sourceIndexes) {
        const int32_t id = 5000 + int32_t(target->rows.size());
        target->rows.push_back(Row{{QStringLiteral("ID"), Variant(id)}, {QStringLiteral("QELIndex"), Variant(index)}});
        targetIndexes.insert(id, index);
    }
    const auto indexIn = [](const QHash<int32_t, QString>& indexes) {
        return [&indexes](int32_t id) -> std::optional<QString> {
            if (!indexes.contains(id))
                return std::nullopt;
            return indexes.value(id);
        };
    };
    const QStringList texts = {QStringLiteral("Name_ENG"), QStringLiteral("Name_RUS"), QStringLiteral("Name_LAT"),
                               QStringLiteral("Name_LIT"), QStringLiteral("Name_FIN"), QStringLiteral("QELIndex"),
                               QStringLiteral("Code"),     QStringLiteral("DXCode")};
    const QStringList numbers = {QStringLiteral("Type"),  QStringLiteral("HelpID"), QStringLiteral("xLeft"),
                                 QStringLiteral("xTop"),  QStringLiteral("Width"),  QStringLiteral("Height")};
    for (int pass = 0; pass < 2; ++pass) {
        for (source->MoveFirst(); !source->isEOF(); source->MoveNext()) {
            FormRow row;
            row.field = [&](const QString& column) -> std::optional<Variant> {
                if (source->fieldIndex(column) < 0)
                    return std::nullopt;
                return source->Field(column);
            };
            row.indexOfForm = indexIn(sourceIndexes);
            const QString index = source->Field(QStringLiteral("QELIndex")).toText();
            const QString text = formFileText(row, Style::LineList);
            ASSERT_EQ(runFile(text, target), QString()) << index.toStdString();
            const Row& back = target->rows.at(std::size_t(target->current));
            for (const QString& c : texts) {
                const Variant was = source->Field(c);
                EXPECT_EQ(back.at(c).isNull(), was.isNull()) << index.toStdString() << " " << c.toStdString();
                EXPECT_EQ(back.at(c).toText(), was.toText()) << index.toStdString() << " " << c.toStdString();
            }
            for (const QString& c : numbers)
                EXPECT_EQ(back.at(c).toText(), source->Field(c).toText()) << index.toStdString() << " " << c.toStdString();
            EXPECT_EQ(back.at(QStringLiteral("Sys_Flags")).toText(), source->Field(QStringLiteral("sys_flags")).toText());
            for (const char* memo : {"Script", "Comments"})
                EXPECT_EQ(back.at(QLatin1String(memo)).toText(), source->Field(QLatin1String(memo)).toText())
                    << index.toStdString() << " " << memo;
            // The layout names the same forms, by their IDs in the target.
            const QString layout = source->Field(QStringLiteral("Layout")).toText();
            EXPECT_EQ(layout::exportFormReferences(back.at(QStringLiteral("Layout")).toText(), indexIn(targetIndexes)),
                      layout::exportFormReferences(layout, indexIn(sourceIndexes)))
                << index.toStdString();
        }
        // Every form found its row: nothing was added, the first time or the second.
        EXPECT_EQ(target->rows.size(), std::size_t(sourceIndexes.size()));
    }
}

QEL_DATA_BACKENDS(FormFileTemplate);

}  // namespace
