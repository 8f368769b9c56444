/*
 * Exchanges JSON objects with the host over standard input and output. serve() reads a request
 * through hear(), passes it to the handler and ends it through say(). Whatever the handler writes
 * meanwhile goes to the same stream, ahead of that closing line. askUser() reads the input that
 * serve() reads, so it belongs inside a running handler.
 */
#include "pluginside.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace qelplug {

namespace {

// Lines that hold no JSON object (blank, malformed, an array) are skipped; nullopt means that the
// input has ended.
std::optional<QJsonObject> hear()
{
    std::string text;
    while (std::getline(std::cin, text)) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
        if (doc.isObject())
            return doc.object();
    }
    return std::nullopt;
}

}  // namespace

void say(const QJsonObject& line)
{
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Output to a pipe is buffered; without the flush the host could wait for a line still held
    // here.
    std::fflush(stdout);
}

void sayLine(const QByteArray& json)
{
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void appendJsonString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    // The cast matters: UTF-8 bytes from 0x80 up are negative where char is signed and would pass
    // for control characters.
    const bool plain = std::all_of(utf8.cbegin(), utf8.cend(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
    });
    if (plain) {
        out += utf8;
        out += '"';
        return;
    }
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void progress(double max, double value, const QString& message)
{
    QJsonObject line{{QStringLiteral("reply"), QStringLiteral("progress")}};
    if (max >= 0)
        line.insert(QStringLiteral("max"), max);
    if (value >= 0)
        line.insert(QStringLiteral("value"), value);
    if (!message.isEmpty())
        line.insert(QStringLiteral("message"), message);
    say(line);
}

int askUser(const QString& prompt, int buttons, const QString& title)
{
    say({{QStringLiteral("reply"), QStringLiteral("question")},
         {QStringLiteral("kind"), QStringLiteral("msgbox")},
         {QStringLiteral("prompt"), prompt},
         {QStringLiteral("buttons"), buttons},
         {QStringLiteral("title"), title}});
    // Waits for the next object; the end of the input or a value that is no number gives 0.
    const std::optional<QJsonObject> answer = hear();
    return answer ? answer->value(QStringLiteral("value")).toInt() : 0;
}

int serve(const std::function<QJsonObject(const QJsonObject& request)>& handle)
{
    std::ios::sync_with_stdio(false);
    while (const std::optional<QJsonObject> request = hear()) {
        const QString op = request->value(QStringLiteral("op")).toString();
        if (op == QLatin1String("quit"))
            return 0;
        if (op == QLatin1String("hello")) {
            say({{QStringLiteral("reply"), QStringLiteral("hello")}, {QStringLiteral("protocol"), QStringLiteral("1.0")}});
            continue;
        }
        try {
            QJsonObject done = handle(*request);
            done.insert(QStringLiteral("reply"), QStringLiteral("done"));
            say(done);
        } catch (const Failure& f) {
            // Failure is caught ahead of std::exception, its base, or text and args would be lost;
            // the loop goes on with the next request.
            QJsonObject line{{QStringLiteral("reply"), QStringLiteral("error")},
                             {QStringLiteral("message"), QString::fromUtf8(f.what())}};
            if (f.text != 0) {
                line.insert(QStringLiteral("text"), f.text);
                line.insert(QStringLiteral("args"), QJsonArray::fromStringList(f.args));
            }
            say(line);
        } catch (const std::exception& e) {
            say({{QStringLiteral("reply"), QStringLiteral("error")}, {QStringLiteral("message"), QString::fromUtf8(e.what())}});
        }
    }
    return 0;
}

// Both slashes are refused on every platform, so "../x.csv" fails on its slash; "." and ".." have
// none and are compared apart. "a..b.csv" passes.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace qelplug
