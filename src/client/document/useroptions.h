// The per-user option store of a document object: QELUserOption rows of
// the logged-on user by category and name, and the form's tool-tip setting
// (option "ShowToolTips", named form id "_" shortcut id), read once.
#pragma once

#include "platform/variant.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

namespace qel {

class QELDocObject;

class UserOptions {
public:
    explicit UserOptions(QELDocObject& doc);

    // The option's text; "" when there is none (or no category).
    QString read(const QString& category, const QString& name);
    // Writes the option, adding its row when there is none.
    void write(const QString& category, const QString& name, const Variant& value);
    bool showToolTips();
    void setShowToolTips(bool on);

private:
    QELDocObject& m_doc;
    QELBug m_bug;
    int m_toolTipsState = 0;   // 0 not read, 1 on, -1 off
};

}  // namespace qel
