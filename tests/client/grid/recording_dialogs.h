// Cell dialogs that write what a file or folder cell asked of them into a
// log, agree or not as the test says, and open nothing (the header's, the
// sheet's and the rows browser's tests give them to their controls).
#pragma once

#include "client/grid/gridbutton.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace gridtest {

class RecordingDialogs : public qel::grid::CellDialogs {
public:
    std::optional<qel::Variant> pickDate(QWidget*, const qel::Variant&) override { return std::nullopt; }
    std::optional<QString> editText(QWidget*, const QString&, const QString&, bool, bool) override
    {
        return std::nullopt;
    }
    std::optional<QString> pickFile(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> pickFolder(QWidget*, const QString&) override { return std::nullopt; }
    bool confirmOpen(QWidget*, const QString& path) override
    {
        log << QStringLiteral("confirm ") + path;
        return agree;
    }
    bool openWithDesktop(const QUrl& url) override
    {
        log << QStringLiteral("open ") + url.toString();
        return true;
    }
    void refuse(QWidget*, const QString& reason) override { log << QStringLiteral("refuse ") + reason; }
    QStringList log;
    bool agree = true;
};

}  // namespace gridtest
