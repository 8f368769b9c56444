/*
 * Asks for a name or path in one dialog and keeps the answer for the caller to read afterwards.
 * Text put in the old-name box proposes a new name through its change signal, except in Save New
 * Form, where setNameToSave fills both boxes. The setters store their value and call arrange,
 * which asks buttonsFor what to show. Browsing fills the boxes, and choosing several files locks
 * them. A press in the button row stores its code and result before the dialog closes.
 */
#include "shared/saveasdialog.h"

#include "shared/closekey.h"
#include "shared/filedialogcontrol.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalBlocker>
#include <QtGui/QFont>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace saveas {

// Without browsing the skip flag alone decides. With browsing, an export of one object adds no
// buttons, while one of 3 enables "OK All" and lets the flag decide on "Skip". An export count of
// 0 falls through to the last line, which shows "OK All" disabled.
Buttons buttonsFor(Mode mode, bool browse, bool skip, int count)
{
    if (!browse)
        return skip ? Buttons{true, true, true} : Buttons{};
    if (mode == Mode::ExportForms && count >= 1) {
        if (count == 1)
            return Buttons{};
        return skip ? Buttons{true, true, true} : Buttons{true, true, false};
    }
    // Import: "OK All" is there, and becomes enabled when several files are chosen.
    return Buttons{true, false, false};
}

QString ExtractReportName(const QString& text)
{
    QString name = text;
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        name.chop(1);
    // With no separator both searches give -1, and mid(0) keeps the whole text.
    name = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    // The first match cuts, so "a.qfm.bak" gives "a".
    const qsizetype suffix = name.indexOf(QLatin1String(".qfm"), 0, Qt::CaseInsensitive);
    if (suffix >= 0)
        name.truncate(suffix);
    const qsizetype tilde = name.lastIndexOf(u'~');
    if (tilde >= 0)
        name.truncate(tilde);
    return name;
}

}  // namespace saveas

using saveas::Mode;
using saveas::Pressed;

namespace {

QString quotedNames(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
    return quoted.join(u' ');
}

}  // namespace

SaveAsDialog::SaveAsDialog(Mode mode, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("QELSaveAs"));
    // The mode's value doubles as the text id of the caption, so a new mode needs a text under its
    // number.
    setWindowTitle(UIStrings::GetUIString(int16_t(mode)));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    m_oldLabel = new QLabel(this);
    m_oldLabel->setObjectName(QStringLiteral("Label1"));
    m_oldLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_oldName = new QLineEdit(this);
    m_oldName->setObjectName(QStringLiteral("oldName"));
    // The box starts disabled and is filled from code; picking a single file in browseFiles
    // enables it.
    m_oldName->setEnabled(false);
    m_newLabel = new QLabel(this);
    m_newLabel->setObjectName(QStringLiteral("Label2"));
    m_newLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("newName"));
    // Room for a path of some length; longer texts scroll and show whole in
    // the tool tip.
    m_newName->setMinimumWidth(m_newName->fontMetrics().averageCharWidth() * 48);
    m_oldLabel->setBuddy(m_oldName);
    m_newLabel->setBuddy(m_newName);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("CmdBrowse"));
    m_browse->setToolTip(UIStrings::GetUIString(saveas::textid::Browse));
    QFont bold = m_browse->font();
    bold.setBold(true);
    m_browse->setFont(bold);
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3);
    // Keeps the browse button from acting as the default while it has the focus, so Enter still
    // goes to OK.
    m_browse->setAutoDefault(false);
    m_browse->hide();
    boxes->addWidget(m_oldLabel, 0, 0);
    boxes->addWidget(m_oldName, 0, 1);
    boxes->addWidget(m_newLabel, 1, 0);
    boxes->addWidget(m_newName, 1, 1);
    // The browse button stands beside the box that holds the path.
    boxes->addWidget(m_browse, mode == Mode::ImportForms ? 0 : 1, 2);
    boxes->setColumnStretch(1, 1);
    layout->addLayout(boxes);

    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("ChkBoxForFilterSave"));
    m_check->hide();
    layout->addWidget(m_check);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const auto button = [&](const char* name, int textId, Pressed pressed) {
        auto* b = new QPushButton(UIStrings::GetUIString(int16_t(textId)), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, pressed] { press(pressed); });
        row->addWidget(b);
        return b;
    };
    m_ok = button("cmdOK", saveas::textid::Ok, Pressed::Ok);
    m_okAll = button("CmdOKAll", saveas::textid::OkAll, Pressed::OkAll);
    m_skip = button("CmdSkip", saveas::textid::Skip, Pressed::Skip);
    m_cancel = button("CmdCancel", saveas::textid::Cancel, Pressed::Cancel);
    m_ok->setDefault(true);
    // The boxes are still empty; the textChanged handler below enables OK once the new name has
    // text.
    m_ok->setEnabled(false);
    m_okAll->hide();
    m_skip->hide();
    layout->addLayout(row);
    // Ties the dialog to its layout's size: it grows and shrinks as arrange shows or hides
    // buttons, and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_newName, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_newName->setToolTip(text);
        m_ok->setEnabled(!text.isEmpty());
    });
    connect(m_oldName, &QLineEdit::textChanged, this, [this](const QString& text) { oldNameChanged(text); });
    connect(m_browse, &QPushButton::clicked, this, &SaveAsDialog::browse);
    installCloseKey(this);
}

QString SaveAsDialog::NameToSave() const
{
    return m_newName->text().trimmed();
}

void SaveAsDialog::setNameToSave(const QString& text)
{
    if (m_mode == Mode::SaveNewForm) {
        m_newName->setText(text);
        const qsizetype tilde = text.indexOf(u'~');
        // "Invoice~2" stays whole in the new box and leaves "Invoice" here. The change signal does
        // not touch the new box in this mode.
        m_oldName->setText(tilde >= 0 ? text.left(tilde) : text);
        return;
    }
    // The change signal fills the new box. Setting the same text again emits nothing, so a new
    // name edited meanwhile survives.
    m_oldName->setText(text);
}

QString SaveAsDialog::ExportReportPath() const
{
    return m_newName->text();
}

void SaveAsDialog::setCmdBrowseVisible(bool visible)
{
    m_browseVisible = visible;
    arrange();
}

void SaveAsDialog::setSkipButtonEnabled(bool enabled)
{
    m_skipEnabled = enabled;
    arrange();
}

void SaveAsDialog::setExportDocNr(int count)
{
    m_count = count;
    arrange();
}

int SaveAsDialog::ChkBoxValue() const
{
    return m_check->isChecked() ? 1 : 0;
}

void SaveAsDialog::showEvent(QShowEvent* event)
{
    // Brings the buttons up to date before display, also for a caller that used none of the
    // setters.
    arrange();
    QDialog::showEvent(event);
}

void SaveAsDialog::arrange()
{
    const saveas::Buttons b = saveas::buttonsFor(m_mode, m_browseVisible, m_skipEnabled, m_count);
    m_okAll->setVisible(b.okAll);
    // After several files were chosen "OK All" stays enabled.
    m_okAll->setEnabled(b.okAllEnabled || MultipleSelect());
    m_skip->setVisible(b.skip);
    m_browse->setVisible(m_browseVisible);
}

void SaveAsDialog::press(Pressed button)
{
    // Stored before accept or reject, because these end the modal loop and the caller then reads
    // the answer. A close through the window frame does not come here and leaves both fields as
    // they were.
    m_pressed = button;
    m_result = button != Pressed::Cancel;
    if (m_result)
        accept();
    else
        reject();
}

void SaveAsDialog::oldNameChanged(const QString& text)
{
    m_oldName->setToolTip(text);
    // "/in/Invoice~SD12.qfm" proposes "Invoice", which replaces whatever the new box held.
    if (m_mode != Mode::SaveNewForm)
        m_newName->setText(saveas::ExtractReportName(text));
}

void SaveAsDialog::browse()
{
    // In Save New Form browsing does nothing.
    if (m_mode == Mode::ImportForms)
        browseFiles();
    else if (m_mode == Mode::ExportForms)
        browseFolder();
}

void SaveAsDialog::browseFiles()
{
    FileDialog files;
    files.sethWndOwner(this);
    files.setDialogTitle(QStringLiteral("QEL6.6 ") + windowTitle());
    files.setFilter(UIStrings::GetUIString(saveas::textid::FormsFilter) + QStringLiteral(" (*.qfm)|*.qfm"));
    files.setFlags(cdl::OFNAllowMultiselect);
    // After a multiple choice the old-name box holds quoted names, not a usable path, so a later
    // browse starts from the remembered folder.
    const QString start = m_files.isEmpty() ? m_oldName->text() : m_folder;
    files.setInitDir(QFileInfo(start).isDir() ? start : text::FolderOfPath(start));
    if (!files.ShowOpen())
        return;   // cancelled: the boxes stay as they were
    const QStringList paths = files.FileNames().value_or(QStringList());
    if (paths.isEmpty())
        return;
    m_files.clear();
    for (const QString& p : paths)
        m_files << QFileInfo(p).fileName();
    m_folder = QDir::toNativeSeparators(QFileInfo(paths.front()).absolutePath());
    if (paths.size() == 1) {
        // A single file unlocks the boxes that an earlier multiple choice disabled. Setting the
        // old name then proposes the new one through oldNameChanged.
        m_oldName->setEnabled(true);
        m_newName->setEnabled(true);
        m_oldName->setText(QDir::toNativeSeparators(paths.front()));
        // The list now has one entry, so "OK All" returns to the state buttonsFor gives it.
        arrange();
        m_newName->setFocus();
        return;
    }
    // Several files: the boxes show them, the names come from the files.
    const QSignalBlocker quiet(m_oldName);
    // Files a.qfm and b.qfm in /in show as /in/"a.qfm" "b.qfm".
    m_oldName->setText(QDir(m_folder).filePath(quotedNames(m_files)));
    // With its signals blocked the box neither updates its tool tip nor proposes a name from the
    // joined list, so the tip is set here.
    m_oldName->setToolTip(m_oldName->text());
    // The new box is not blocked: its signal sets the tool tip and enables OK.
    m_newName->setText(quotedNames(m_files));
    m_oldName->setEnabled(false);
    m_newName->setEnabled(false);
    arrange();
    m_ok->setFocus();
}

void SaveAsDialog::browseFolder()
{
    FileDialog folder;
    folder.sethWndOwner(this);
    folder.setDialogTitle(QStringLiteral("QEL6.6 ") + windowTitle());
    const QString path = m_newName->text();
    folder.setInitDir(text::FolderOfPath(path));
    bool allowNew = true;
    if (!folder.ShowOpenFolder(allowNew))
        return;
    // The file keeps its name; only its folder changes.
    QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    // "/out/a.qfm" becomes "/new/a.qfm" when /new is chosen; a text without a separator counts
    // wholly as the name.
    m_newName->setText(QDir::toNativeSeparators(QDir(folder.Folder()).filePath(name)));
    m_ok->setFocus();
}

}  // namespace qel
