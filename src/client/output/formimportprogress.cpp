/*
 * Staging a file blocks the calling thread, so this window is driven by polling from inside that
 * work. Starting a file restarts the clock, each poll compares it with the threshold, shows the
 * window when due and pumps events, and rejecting the dialog sets the flag that the poll reports
 * back.
 */
#include "client/output/formimportprogress.h"

#include "client/output/formimportrun.h"
#include "shared/qelbug.h"
#include "shared/saveasdialog.h"
#include "shared/uistrings.h"
#include "platform/variant.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::output::formimport {

FormImportProgress::FormImportProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormImportProgress"));
    setWindowTitle(UIStrings::GetUIString(textid::Title));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    layout->addWidget(m_label);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(UIStrings::GetUIString(saveas::textid::Cancel), this);
    connect(m_cancel, &QPushButton::clicked, this, &FormImportProgress::reject);
    row->addWidget(m_cancel);
    row->addStretch(1);
    layout->addLayout(row);
    // The layout keeps the dialog at its size hint, so it resizes itself when a longer file name
    // is set.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// m_cancelled is not cleared here: a cancel holds for the object's whole life, not just for one
// file.
void FormImportProgress::start(const QString& fileName)
{
    m_label->setText(UIStrings::GetUIString(textid::Running, {Variant(fileName)}));
    hide();
    m_clock.start();
}

bool FormImportProgress::poll()
{
    if (m_cancelled)
        return true;
    if (!isVisible() && m_clock.isValid() && m_clock.elapsed() >= showAfter.count()) {
        show();
        raise();
        if (importUi().running)
            importUi().running(*this);
    }
    // The program's one way to let the message loop run: Cancel is seen, and
    // a closing program ends the import (it is rolled back).
    if (isVisible())
        QELDoEvents();
    // Read again because the events just pumped may have included the click on Cancel.
    return m_cancelled;
}

void FormImportProgress::reject()
{
    m_cancelled = true;
    hide();
}

}  // namespace qel::output::formimport
