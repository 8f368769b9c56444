// The text of a PDF file as pdftotext reads it (poppler-utils, installed by
// scripts/setup); "-layout" keeps the lines as placed, pages apart by a form
// feed. A file pdftotext cannot read fails the test and gives "".
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QString>

namespace qeltest {

inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace qeltest
