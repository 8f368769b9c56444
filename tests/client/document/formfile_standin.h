// A stand-in for the forms table of a target database as a form-definition
// file's text sees it (FormsOB), and a run of a file's text in the Basic
// engine as an import runs it.
#pragma once

#include "components/basic/engine.h"
#include "platform/error.h"
#include "platform/object.h"
#include "platform/variant.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace formfiletest {

using qel::Args;
using qel::Object;
using qel::Variant;

using Row = std::map<QString, Variant>;

// The forms table of a target database as the file's text sees it: Find
// with the criteria the text writes ("QELIndex = 'x'", "DXCode = 'x'"),
// AddNew, Field read and written, Update.
class FormsStandIn : public Object {
public:
    std::vector<Row> rows;
    int current = -1;
    std::optional<Row> pending;
    int updates = 0;

    Variant call(const QString& name, Args& args) override
    {
        if (name.compare(QLatin1String("Find"), Qt::CaseInsensitive) == 0)
            return Variant(find(args.at(0).toText()));
        if (name.compare(QLatin1String("AddNew"), Qt::CaseInsensitive) == 0) {
            pending = Row{};
            return Variant();
        }
        if (name.compare(QLatin1String("Update"), Qt::CaseInsensitive) == 0) {
            ++updates;
            if (pending) {
                (*pending)[QStringLiteral("ID")] = Variant(int(1000 + rows.size()));
                rows.push_back(*pending);
                current = int(rows.size()) - 1;
                pending.reset();
            }
            return Variant();
        }
        if (name.compare(QLatin1String("Field"), Qt::CaseInsensitive) == 0)
            return get(name, args);
        return Object::call(name, args);
    }
    Variant get(const QString& name, Args& args) override
    {
        if (name.compare(QLatin1String("Field"), Qt::CaseInsensitive) != 0)
            return call(name, args);
        const Row& row = pending ? *pending : rows.at(std::size_t(current));
        const auto it = row.find(args.at(0).toText());
        return it == row.end() ? Variant::null() : it->second;
    }
    void set(const QString& name, Args& args, const Variant& value) override
    {
        if (name.compare(QLatin1String("Field"), Qt::CaseInsensitive) != 0)
            return Object::set(name, args, value);
        Row& row = pending ? *pending : rows.at(std::size_t(current));
        row[args.at(0).toText()] = value;
    }

private:
    bool find(const QString& criterion)
    {
        static const QRegularExpression re(QStringLiteral("^\\s*(\\w+) = '(.*)'$"));
        const QRegularExpressionMatch m = re.match(criterion);
        if (!m.hasMatch())
            qel::raise(qel::err::InvalidProcedureCall, QStringLiteral("Find"), criterion);
        const QString value = m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto it = rows[i].find(m.captured(1));
            if (it != rows[i].end() && it->second.toText() == value) {
                current = int(i);
                return true;
            }
        }
        return false;
    }
};

class ImportParams : public Object {
public:
    Variant get(const QString& name, Args& args) override
    {
        if (name.compare(QLatin1String("sCaption"), Qt::CaseInsensitive) == 0)
            return Variant(QStringLiteral("Caption from the name"));
        if (name.compare(QLatin1String("sExpr"), Qt::CaseInsensitive) == 0)
            return Variant(QStringLiteral("SDInvoice"));
        return Object::get(name, args);
    }
};

// Runs a file's text as an import does; the engine's error text when it fails.
inline QString runFile(const QString& text, const std::shared_ptr<FormsStandIn>& forms)
{
    std::shared_ptr<qel::basic::Engine> engine = qel::basic::Engine::create();
    engine->addExtension(QStringLiteral("-FormsOB."), forms);
    engine->addExtension(QStringLiteral("-ImportParam."), std::make_shared<ImportParams>());
    engine->setCode(text + QStringLiteral("\r\nSub Main\r\nExportForm\r\nEnd Sub\r\n"));
    if (!engine->run())
        return engine->lastError().text + QStringLiteral(" in line ") + QString::number(engine->lastError().line);
    return QString();
}

}  // namespace formfiletest
