// The window an import shows while a file runs longer than a moment: which
// file runs, and Cancel, which stops that file and ends the run (Escape and
// the close box too). It is application-modal, so the events it lets
// through while the file runs reach only it.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QDialog>

#include <chrono>

class QLabel;
class QPushButton;

namespace qel::output::formimport {

namespace textid {
constexpr int Running = 1718;   // "Importing %1 ..."
}  // namespace textid

class FormImportProgress : public QDialog {
    Q_OBJECT
public:
    explicit FormImportProgress(QWidget* parent = nullptr);

    // A file starts: its name shown, the clock started again, the window
    // hidden until the file has run for `showAfter`.
    void start(const QString& fileName);
    // The run's cancel question (formimport::Run::cancelled): shows the
    // window once the file runs long, lets its events through; true once
    // Cancel was pressed.
    bool poll();
    bool cancelled() const { return m_cancelled; }

    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

    static constexpr std::chrono::milliseconds showAfter{400};

public:
    void reject() override;

private:
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    QElapsedTimer m_clock;
    bool m_cancelled = false;
};

}  // namespace qel::output::formimport
