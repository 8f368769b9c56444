// The text of a PDF file as pdftotext reads it (poppler-utils, installed by
// scripts/setup), UTF-8; with layout ("-layout") the lines as placed; pages
// apart by a form feed. A file pdftotext cannot read fails the test and
// gives "".
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QString>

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

}  // namespace qeltest
