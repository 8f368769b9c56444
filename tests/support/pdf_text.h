// The text of a PDF file as pdftotext reads it (poppler-utils, installed by
// scripts/setup), UTF-8; with layout ("-layout") the lines as placed; pages
// apart by a form feed. A file pdftotext cannot read fails the test and
// gives "". foundWhole tells whether a text is printed whole, wrapped or not.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <cmath>
#include <vector>

namespace qeltest {

inline QString pdfText(const QString& path, bool layout = true)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        args << QStringLiteral("-layout");
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One word of a PDF file where pdftotext -bbox places it: its page (from
// 0) and its box in points from the page's top left corner.
struct PdfWord {
    int page = 0;
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

inline std::vector<PdfWord> pdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                          QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            ++page;
            continue;
        }
        words.push_back({page, m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                         m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

// Whether the text is printed whole among the words: its words one after
// the other on a line, or, where it wraps, going on at the start of the next
// line at the same left edge (a text that grows in its column).
inline bool foundWhole(const std::vector<PdfWord>& words, const QString& text)
{
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return true;
    const auto follows = [&](const PdfWord& first, const PdfWord& previous, const PdfWord& next) {
        if (next.page != previous.page)
            return false;
        const double height = previous.yMax - previous.yMin;
        const bool sameLine = std::abs(next.yMin - previous.yMin) < height / 3 && next.xMin >= previous.xMax
                              && next.xMin - previous.xMax < height;
        const bool nextLine = next.yMin > previous.yMin + height / 2 && next.yMin < previous.yMin + 2 * height
                              && std::abs(next.xMin - first.xMin) < 1.0;
        return sameLine || nextLine;
    };
    // Every chain of words spelling the parts from a word spelling the first.
    for (const PdfWord& first : words) {
        if (first.text != parts.front())
            continue;
        std::vector<const PdfWord*> ends{&first};
        for (qsizetype i = 1; i < parts.size() && !ends.empty(); ++i) {
            std::vector<const PdfWord*> next;
            for (const PdfWord* previous : ends)
                for (const PdfWord& w : words)
                    if (w.text == parts.at(i) && follows(first, *previous, w))
                        next.push_back(&w);
            ends = std::move(next);
        }
        if (!ends.empty())
            return true;
    }
    return false;
}

}  // namespace qeltest
