// A plug-in that misbehaves on request, for the host's tests. The first
// argument names the behaviour:
//   good       answers every request properly
//   garbage    writes a line that is not JSON in answer to a request
//   hang       never answers a request
//   endless    answers a request with one line that never ends
//   long       answers a request with a rows line of 6 MB, then done
//   exit       ends without answering a request
//   ask        asks a question and answers with what it was told
//   protocol2  speaks protocol 2
//   error      reports an error for every request
//   units      imports units ("code;name" lines of the file) into GRUnit,
//              exports the rows' Code and Name so, accepts every type and
//              asks for "RefreshCurrent" after an export
//   refuse     accepts no type
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

void say(const QJsonObject& line)
{
    std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

QJsonObject hear()
{
    std::string text;
    if (!std::getline(std::cin, text))
        std::exit(0);
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "good";
    for (;;) {
        const QJsonObject in = hear();
        const QString op = in.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("quit"))
            return 0;
        if (op == QLatin1String("hello")) {
            say({{"reply", "hello"},
                 {"protocol", mode == "protocol2" ? "2.0" : "1.0"},
                 {"language", in.value(QStringLiteral("language"))}});
            continue;
        }
        if (mode == "garbage") {
            std::cout << "Segmentation fault (core dumped)" << std::endl;
            continue;
        }
        if (mode == "endless") {
            // Ends when the host closes the pipe.
            const std::string chunk(65536, 'x');
            std::cout << R"({"reply":"rows","rows":[")";
            while (std::cout.write(chunk.data(), std::streamsize(chunk.size())))
                std::cout.flush();
            return 0;
        }
        if (mode == "long") {
            say({{"reply", "rows"}, {"columns", QJsonArray{"Text"}},
                 {"rows", QJsonArray{QJsonArray{QString(6 * 1024 * 1024, QLatin1Char('y'))}}}});
            say({{"reply", "done"}});
            continue;
        }
        if (mode == "hang") {
            std::this_thread::sleep_for(std::chrono::hours(1));
            return 0;
        }
        if (mode == "exit")
            return 3;
        if (mode == "error") {
            say({{"reply", "error"}, {"message", "price file missing"}});
            continue;
        }
        if (mode == "ask") {
            say({{"reply", "question"}, {"kind", "msgbox"}, {"prompt", "Overwrite?"}, {"buttons", 4}});
            const QJsonObject answer = hear();
            say({{"reply", "done"}, {"answer", answer.value(QStringLiteral("value"))}});
            continue;
        }
        if (op == QLatin1String("accept")) {
            say({{"reply", "done"}, {"accepted", mode != "refuse"}});
            continue;
        }
        if (mode == "units" && op == QLatin1String("import")) {
            QFile file(in.value(QStringLiteral("file")).toString());
            if (!file.open(QIODevice::ReadOnly)) {
                say({{"reply", "error"}, {"message", QString(QStringLiteral("cannot read ") + file.fileName())}});
                continue;
            }
            const QList<QByteArray> lines = file.readAll().split('\n');
            // One rows line per unit, to show that lines of a table add up.
            for (const QByteArray& line : lines) {
                const QList<QByteArray> cells = line.split(';');
                if (cells.size() < 2)
                    continue;
                say({{"reply", "rows"},
                     {"table", "GRUnit"},
                     {"key", QJsonArray{"Code"}},
                     {"columns", QJsonArray{"Code", "Name"}},
                     {"rows", QJsonArray{QJsonArray{QString::fromUtf8(cells[0]), QString::fromUtf8(cells[1])}}}});
            }
            say({{"reply", "done"}});
            continue;
        }
        if (mode == "units" && op == QLatin1String("export")) {
            QFile file(in.value(QStringLiteral("file")).toString());
            if (!file.open(QIODevice::WriteOnly)) {
                say({{"reply", "error"}, {"message", QString(QStringLiteral("cannot write ") + file.fileName())}});
                continue;
            }
            const QJsonArray columns = in.value(QStringLiteral("columns")).toArray();
            const qsizetype code = columns.toVariantList().indexOf(QStringLiteral("Code"));
            const qsizetype name = columns.toVariantList().indexOf(QStringLiteral("Name"));
            for (const QJsonValue& row : in.value(QStringLiteral("rows")).toArray()) {
                const QJsonArray r = row.toArray();
                file.write((r.at(code).toString() + ";" + r.at(name).toString() + "\n").toUtf8());
            }
            say({{"reply", "done"}, {"parameters", QJsonObject{{"Refresh", "RefreshCurrent"}}}});
            continue;
        }
        // good
        say({{"reply", "progress"}, {"max", 2}, {"message", "reading"}});
        say({{"reply", "progress"}, {"value", 1}});
        say({{"reply", "rows"}, {"columns", QJsonArray{"Code"}}, {"rows", QJsonArray{QJsonArray{"A"}}}});
        say({{"reply", "rows"}, {"columns", QJsonArray{"Code"}}, {"rows", QJsonArray{QJsonArray{"B"}}}});
        say({{"reply", "done"}, {"op", op}, {"file", in.value(QStringLiteral("file"))}});
    }
}
