/*
 * Ties one document to three panes and a menu bar. The canvas owns the selection and the current
 * band: when they change, the properties panel is filled again and the menu commands are switched
 * on or off. Menu actions sit in one map keyed by command and act on the document, the canvas or a
 * dialog, and the undo stack's signals bring the title and the commands up to date. Saving and
 * both previews first pass through the same formula check, which reports the faults itself. The
 * actions have to be built before commands are first enabled or disabled.
 */
#include "client/design/reportdesignerwindow.h"

#include "client/design/designchecks.h"
#include "client/design/designtexts.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QMimeData>
#include <QtCore/QSaveFile>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>

#include <cmath>

namespace qel::design {

namespace {

// The format name that Copy and Paste share; a paste ignores clipboard data that does not carry
// it.
QString elementsMimeType()
{
    return QStringLiteral("application/x-qel-report-elements");
}

// A caption of the menu's next item (a band's name, which has no key of its
// own) with the first of its letters no item of the menu has as its key.
QString withAccessKey(const QMenu* menu, QString caption)
{
    // The keys in use, as lower-case letters, so that the comparison below ignores case.
    QString taken;
    for (const QAction* a : menu->actions()) {
        // A doubled ampersand shows as a plain one and marks no key, so it is taken out before the
        // marker is looked for.
        const QString text = QString(a->text()).remove(QStringLiteral("&&"));
        if (const qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size())
            taken += text[at + 1].toLower();
    }
    // Ampersands that belong to the caption are doubled first; otherwise Qt would take one of them
    // for the key marker.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // With "&Page header" already in the menu, p is taken, so "Page footer" becomes "P&age
    // footer".
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i].isLetter() && !taken.contains(caption[i].toLower()))
            return caption.insert(i, QLatin1Char('&'));
    // With no free letter left the item stays without a key rather than sharing one.
    return caption;
}

// A menu entry's text in the user's language.
QString menuText(int id)
{
    return UIStrings::GetUIString(id);
}

}  // namespace

// The canvas and the panel are given a reference to m_doc, so the document has to be constructed
// before them and stay in place as long as they use it.
ReportDesignerWindow::ReportDesignerWindow(const rep::ReportDefinition& definition, QString file,
                                           QString reportName, ReportFieldTree::LevelSource levels,
                                           std::function<QString(const QString&)> translate, QWidget* parent)
    : QMainWindow(parent), m_doc(definition), m_file(std::move(file)), m_name(std::move(reportName))
{
    // Closing only hides the window; the object lives on until its owner or its parent deletes it,
    // so a receiver of closed() can still use it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (m_name.isEmpty())
        m_name = definition.title;
    setWindowTitle(UIStrings::GetUIString(text::Title).arg(m_name));
    auto* splitter = new QSplitter(this);
    m_tree = new ReportFieldTree(splitter);
    // Both functions have to be set before build(), which already reads the first level of fields
    // through them.
    m_tree->setLevelSource(std::move(levels));
    m_tree->setTranslate(std::move(translate));
    m_tree->build(definition);
    m_canvas = new DesignCanvas(m_doc, splitter);
    m_properties = new PropertiesPanel(m_doc, splitter);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_canvas);
    splitter->addWidget(m_properties);
    // The index follows the addWidget order above: 1 is the canvas.
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    // The panel never asks the canvas itself; it is handed the selection and the band here,
    // whichever of the two changed.
    connect(m_canvas, &DesignCanvas::selectionChanged, this, [this] {
        m_properties->showSelection(m_canvas->selection(), m_canvas->currentBand());
        updateEnabled();
    });
    // Must come before the first updateEnabled(): action() looks a command up with at(), which
    // throws when it has not been added.
    buildMenus();
    // A star in the title while changes are not saved.
    connect(&m_doc.undoStack(), &QUndoStack::cleanChanged, this, [this](bool clean) {
        // The title is built anew from the name each time, so stars cannot pile up.
        const QString title = UIStrings::GetUIString(text::Title).arg(m_name);
        setWindowTitle(clean ? title : title + QStringLiteral(" *"));
    });
    // The index moves on a new change as well as on undo and redo, so this keeps those two
    // commands in step with the stack.
    connect(&m_doc.undoStack(), &QUndoStack::indexChanged, this, [this] { updateEnabled(); });
    updateEnabled();
    resize(1200, 740);
    // The page gets the room the tree and the panel do not need; the panel
    // (wide enough for an element's rows, so it never changes width under a
    // click and moves the page) and the tree keep their width whatever size
    // the window manager gives the window.
    const int side = fontMetrics().averageCharWidth() * 28;
    // With an average character of 7 pixels the panel gets at least 252 pixels, or its full width
    // if that is more.
    m_properties->setMinimumWidth(std::max(m_properties->fullWidth(), fontMetrics().averageCharWidth() * 36));
    // The tree starts at 28 characters but may be dragged down to 14.
    m_tree->setMinimumWidth(side / 2);
    m_canvas->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    // Relies on the resize above, since width() is read here. At 1200 pixels, with 196 for the
    // tree and 260 for the panel, the canvas gets 744.
    splitter->setSizes({side, width() - side - m_properties->sizeHint().width(), m_properties->sizeHint().width()});
}

ReportDesignerWindow::~ReportDesignerWindow()
{
    // The document (and its undo stack) goes before the QObject part of this
    // window would drop the connections: the stack's last signals must not
    // reach the window's members then.
    QObject::disconnect(&m_doc.undoStack(), nullptr, this, nullptr);
}

// Makes the action, owned by the window, and files it under its command. The callers connect
// through action(), so add() has to run first for that command; a second call for the same command
// would replace the entry in the map.
QAction* ReportDesignerWindow::add(Command command, const QString& caption, const QKeySequence& keys)
{
    auto* a = new QAction(caption, this);
    if (!keys.isEmpty()) {
        // With the window as context a key works whichever pane has the focus.
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    m_actions[command] = a;
    return a;
}

void ReportDesignerWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(menuText(text::FileMenu));
    file->addAction(add(Command::Save, menuText(text::Save), QKeySequence::Save));
    file->addAction(add(Command::Preview, menuText(text::Preview)));
    // The lambda drops the checked flag that triggered carries, so preview() runs with its default
    // record, 0.
    connect(action(Command::Preview), &QAction::triggered, this, [this] { preview(); });
    file->addAction(add(Command::PreviewRecord, menuText(text::PreviewRecord)));
    connect(action(Command::PreviewRecord), &QAction::triggered, this, [this] { previewPickedRecord(); });
    file->addAction(add(Command::Settings, menuText(text::SettingsMenu)));
    connect(action(Command::Settings), &QAction::triggered, this, &ReportDesignerWindow::editSettings);
    file->addSeparator();
    file->addAction(add(Command::Close, menuText(text::Close)));
    connect(action(Command::Save), &QAction::triggered, this, [this] { save(); });
    // Goes through QWidget::close so that closeEvent can ask about unsaved changes, just as with
    // the window's own close button.
    connect(action(Command::Close), &QAction::triggered, this, &QWidget::close);

    buildEditMenu();
    buildInsertMenu();
}

void ReportDesignerWindow::buildEditMenu()
{
    QMenu* edit = menuBar()->addMenu(menuText(text::EditMenu));
    edit->addAction(add(Command::Undo, menuText(text::Undo), QKeySequence::Undo));
    edit->addAction(add(Command::Redo, menuText(text::Redo), QKeySequence(Qt::CTRL | Qt::Key_Y)));
    connect(action(Command::Undo), &QAction::triggered, &m_doc.undoStack(), &QUndoStack::undo);
    connect(action(Command::Redo), &QAction::triggered, &m_doc.undoStack(), &QUndoStack::redo);
    edit->addSeparator();
    edit->addAction(add(Command::Copy, menuText(text::Copy), QKeySequence::Copy));
    edit->addAction(add(Command::Paste, menuText(text::Paste), QKeySequence::Paste));
    edit->addAction(add(Command::Delete, menuText(text::Delete)));
    connect(action(Command::Copy), &QAction::triggered, this, [this] {
        // Nothing to copy leaves the clipboard as it was, rather than emptying it.
        const QByteArray bytes = m_doc.copy(m_canvas->selection());
        if (bytes.isEmpty())
            return;
        auto* data = new QMimeData;
        data->setData(elementsMimeType(), bytes);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
    });
    connect(action(Command::Paste), &QAction::triggered, this, [this] {
        // The command is enabled by the current band alone, so whether the clipboard holds
        // elements is found out only now.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(elementsMimeType()))
            return;
        // The elements go into the current band, whichever band they were copied from. They then
        // become the selection, ready to be moved; a paste that made nothing keeps the old
        // selection.
        const ElementRefs pasted = m_doc.paste(m_canvas->currentBand(), data->data(elementsMimeType()));
        if (!pasted.empty())
            m_canvas->setSelection(pasted);
    });
    connect(action(Command::Delete), &QAction::triggered, m_canvas, &DesignCanvas::deleteSelection);
    edit->addSeparator();
    // The position in this table is cast to Edge below, so the rows have to stay in the order of
    // Edge's values; a row moved would line up another side than its caption says.
    const std::pair<Command, int> aligns[] = {{Command::AlignLeft, text::AlignLeft},
                                              {Command::AlignRight, text::AlignRight},
                                              {Command::AlignTop, text::AlignTop},
                                              {Command::AlignBottom, text::AlignBottom}};
    for (size_t i = 0; i < std::size(aligns); ++i) {
        edit->addAction(add(aligns[i].first, menuText(aligns[i].second)));
        // The index is captured by value because the table is gone when the action fires.
        connect(action(aligns[i].first), &QAction::triggered, this,
                [this, i] { m_doc.align(m_canvas->selection(), Edge(int(i))); });
    }
    edit->addAction(add(Command::SameSize, menuText(text::SameSize)));
    connect(action(Command::SameSize), &QAction::triggered, this,
            [this] { m_doc.sameSize(m_canvas->selection(), SizeKind::Both); });
    edit->addSeparator();
    edit->addAction(add(Command::Snap, menuText(text::Snap)));
    action(Command::Snap)->setCheckable(true);
    // Set before the connection is made, so showing the current state does not call setSnap().
    action(Command::Snap)->setChecked(m_doc.snap());
    connect(action(Command::Snap), &QAction::toggled, this, [this](bool on) { m_doc.setSnap(on); });
    edit->addAction(add(Command::ZoomIn, menuText(text::ZoomIn), QKeySequence::ZoomIn));
    edit->addAction(add(Command::ZoomOut, menuText(text::ZoomOut), QKeySequence::ZoomOut));
    // Zooming in and out use the same factor, so a step in asks for 1.25 from 1.0 and a step out
    // asks for 1.0 again.
    connect(action(Command::ZoomIn), &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(action(Command::ZoomOut), &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
}

void ReportDesignerWindow::buildInsertMenu()
{
    QMenu* insert = menuBar()->addMenu(menuText(text::InsertMenu));
    const std::pair<Command, std::pair<int, rep::ElementKind>> kinds[] = {
        {Command::InsertText, {text::InsertText, rep::ElementKind::Text}},
        {Command::InsertFormula, {text::InsertFormula, rep::ElementKind::Formula}},
        {Command::InsertLine, {text::InsertLine, rep::ElementKind::Line}},
        {Command::InsertBox, {text::InsertBox, rep::ElementKind::Box}},
        {Command::InsertPicture, {text::InsertPicture, rep::ElementKind::Picture}}};
    for (const auto& [command, what] : kinds) {
        insert->addAction(add(command, menuText(what.first)));
        // A copy of the kind for the lambda, since the table it comes from ends with this method.
        const rep::ElementKind kind = what.second;
        connect(action(command), &QAction::triggered, this, [this, kind] { insertElement(kind); });
    }
    insert->addSeparator();
    QMenu* bands = insert->addMenu(menuText(text::BandMenu));
    // Group bands are not offered here: a group needs a key formula and has its own command below.
    for (const rep::BandKind kind : {rep::BandKind::ReportHeader, rep::BandKind::PageHeader, rep::BandKind::Detail,
                                     rep::BandKind::PageFooter, rep::BandKind::ReportFooter}) {
        // The key is chosen against the items already in the submenu, so each caption has to be
        // worked out just before its item is added.
        QAction* a = bands->addAction(withAccessKey(bands, bandCaption({kind, 0, 0, {}})));
        connect(a, &QAction::triggered, this, [this, kind] { m_canvas->setCurrentBand(m_doc.addBand(kind)); });
    }
    insert->addAction(add(Command::RemoveBand, menuText(text::RemoveBand)));
    connect(action(Command::RemoveBand), &QAction::triggered, this, [this] {
        // The band is read before it is cleared, and cleared before the removal, so that the
        // canvas does not point at a band that is gone while the document changes.
        const int band = m_canvas->currentBand();
        m_canvas->setCurrentBand(-1);
        m_doc.removeBand(band);
    });
    insert->addSeparator();
    insert->addAction(add(Command::AddGroup, menuText(text::AddGroup)));
    connect(action(Command::AddGroup), &QAction::triggered, this, [this] {
        // A cancelled dialog gives an empty text too, so cancelling and entering only blanks both
        // end without a group.
        const QString key =
            QInputDialog::getText(this, m_name, UIStrings::GetUIString(text::Formula)).trimmed();
        if (key.isEmpty())
            return;
        // Checked before the document is touched, so a key that does not parse adds no undo step.
        const FormulaCheck check = checkFormula(key);
        if (!check.ok) {
            QELMsgBox(UIStrings::GetUIString(text::FormulaError).arg(check.position).arg(check.message),
                      msgstyle::Exclamation, m_name);
            return;
        }
        m_doc.addGroup(key);
    });
    insert->addAction(add(Command::RemoveGroup, menuText(text::RemoveGroup)));
    connect(action(Command::RemoveGroup), &QAction::triggered, this, [this] {
        // Has to be read first: the answer depends on the current band, which the next line
        // clears.
        const int group = groupOfCurrentBand();
        m_canvas->setCurrentBand(-1);
        m_doc.removeGroup(group);
    });
}

// The group whose header or footer is the current band; -1 when no band is current or the band
// belongs to no group. Remove Group is enabled by this result and acts on it.
int ReportDesignerWindow::groupOfCurrentBand() const
{
    const int band = m_canvas->currentBand();
    const auto& bands = m_doc.definition().bands;
    // The upper bound matters because this also runs on the undo stack's signal, when a step may
    // just have changed the number of bands.
    if (band < 0 || band >= int(bands.size()))
        return -1;
    const rep::ReportBand& b = bands[size_t(band)];
    return b.kind == rep::BandKind::GroupHeader || b.kind == rep::BandKind::GroupFooter ? b.group : -1;
}

// Derives the state of the commands afresh from the canvas, the undo stack and the preview
// functions. Whatever changes one of these has to lead here, or the menus show an old state.
void ReportDesignerWindow::updateEnabled()
{
    const size_t selected = m_canvas->selection().size();
    action(Command::Undo)->setEnabled(m_doc.undoStack().canUndo());
    action(Command::Redo)->setEnabled(m_doc.undoStack().canRedo());
    action(Command::Copy)->setEnabled(selected > 0);
    action(Command::Delete)->setEnabled(selected > 0);
    action(Command::Paste)->setEnabled(m_canvas->currentBand() >= 0);
    // Lining up and matching sizes compare elements with one another, so they need at least two.
    for (const Command c : {Command::AlignLeft, Command::AlignRight, Command::AlignTop, Command::AlignBottom,
                            Command::SameSize})
        action(c)->setEnabled(selected > 1);
    for (const Command c : {Command::InsertText, Command::InsertFormula, Command::InsertLine, Command::InsertBox,
                            Command::InsertPicture, Command::RemoveBand})
        action(c)->setEnabled(m_canvas->currentBand() >= 0);
    action(Command::RemoveGroup)->setEnabled(groupOfCurrentBand() >= 0);
    action(Command::Preview)->setEnabled(bool(m_preview));
    // Picking a record ends in the ordinary preview, so it needs the run as well as the record
    // list.
    action(Command::PreviewRecord)->setEnabled(m_preview && m_records);
}

// Makes an element of default size in the current band, finds a free place for it near the wished
// one, adds it and selects it. Without a current band nothing happens.
void ReportDesignerWindow::insertElement(rep::ElementKind kind)
{
    const int band = m_canvas->currentBand();
    if (band < 0)
        return;
    rep::ReportElement e;
    e.kind = kind;
    e.width = kind == rep::ElementKind::Line ? 60 : DesignDocument::kFieldWidth;
    // A line has no height, so it starts out horizontal, 60 wide.
    e.height = kind == rep::ElementKind::Line ? 0 : kind == rep::ElementKind::Box ? 15 : DesignDocument::kFieldHeight;
    if (kind == rep::ElementKind::Text)
        e.text = UIStrings::GetUIString(text::Text);
    else if (kind == rep::ElementKind::Formula)
        e.text = QStringLiteral("\"\"");
    // Next to the selection when it is in this band, else where the user
    // clicked in it, else from its top left; never over another element.
    const rep::ReportBand& target = m_doc.definition().bands[size_t(band)];
    // Stays at 0, 0, the band's top left, unless a click or a selected element below replaces it.
    QPointF wish;
    if (const std::optional<QPointF> clicked = m_canvas->clickedPlace())
        wish = *clicked;
    // Overrides the click. An element at x 20 with width 30 gives x 50 plus the snap distance, at
    // the same y; with several in this band the last one of the selection counts.
    for (const ElementRef& ref : m_canvas->selection())
        if (const rep::ReportElement* s = ref.band == band ? m_doc.element(ref) : nullptr)
            wish = QPointF(s->x + s->width + DesignDocument::kSnap, s->y);
    // With snap on the wish goes to whole units, so 12.4, 7.6 becomes 12, 8 before the free place
    // is sought.
    if (m_doc.snap())
        wish = QPointF(std::round(wish.x()), std::round(wish.y()));
    const QPointF at = DesignDocument::freePlace(target, QSizeF(e.width, e.height), wish, m_canvas->contentWidth());
    e.x = at.x();
    e.y = at.y();
    const ElementRef made = m_doc.addElement(band, e);
    m_canvas->setSelection({made});
}

// Collects the faults of the whole definition into one message, one line for each, so that they
// can be mended in one go.
bool ReportDesignerWindow::formulasParse(bool saving)
{
    const rep::ReportDefinition& d = m_doc.definition();
    const std::vector<FormulaProblem> problems = formulaProblems(d);
    if (problems.empty())
        return true;
    QStringList lines;
    for (const FormulaProblem& p : problems) {
        // A negative band marks a fault in a group's key, and p.element is then the group's
        // number. Otherwise it is the element's index in its band, shown counting from 1: index 2
        // reads "#3".
        const QString where = p.band < 0 ? bandCaption({rep::BandKind::GroupHeader, p.element, 0, {}})
                                         : bandCaption(d.bands[size_t(p.band)]) + QStringLiteral(" #")
                                               + QString::number(p.element + 1);
        lines << where + QStringLiteral(": ") + p.formula + QStringLiteral(" - ")
                     + UIStrings::GetUIString(text::FormulaError).arg(p.check.position).arg(p.check.message);
    }
    const QString list = lines.join(QLatin1Char('\n'));
    QELMsgBox(saving ? UIStrings::GetUIString(text::NotSaved).arg(list) : list, msgstyle::Exclamation, m_name);
    return false;
}

// An empty function is allowed and switches the preview commands off again.
void ReportDesignerWindow::setPreview(PreviewRun run)
{
    m_preview = std::move(run);
    updateEnabled();
}

void ReportDesignerWindow::setRecordList(RecordList records)
{
    m_records = std::move(records);
    updateEnabled();
}

// Checks the formulas before the records are read, so nobody picks a record for a report that
// cannot run. preview() repeats the check, which stays silent when there is nothing wrong.
bool ReportDesignerWindow::previewPickedRecord()
{
    if (!m_preview || !m_records || !formulasParse(false))
        return false;
    std::vector<PreviewRecord> records;
    try {
        // The records are listed by the type the report reads from, taken from the definition as
        // it stands now.
        records = m_records(m_doc.definition().source.type);
    } catch (const Error& e) {
        QELMsgBox(e.description(), msgstyle::Exclamation, m_name);
        return false;
    }
    if (records.empty()) {
        QELMsgBox(UIStrings::GetUIString(text::NoRecords), msgstyle::Information, m_name);
        return false;
    }
    // The menu text serves as the title, without its key marker and trailing dots: "&Pick..."
    // would become "Pick".
    RecordPickerDialog picker(records, UIStrings::GetUIString(text::PreviewRecord).remove(QLatin1Char('&')).remove(QStringLiteral("...")) + QStringLiteral(" - ") + m_name, this);
    // 0 stands for no choice here, but preview() would take it as the last record, so it must not
    // be passed on.
    if (picker.exec() != QDialog::Accepted || picker.chosen() == 0)
        return false;
    return preview(picker.chosen());
}

bool ReportDesignerWindow::preview(int32_t record)
{
    if (!m_preview || !formulasParse(false))
        return false;
    std::shared_ptr<rep::ReportDocument> pages;
    try {
        // The run gets the definition in memory, so changes not yet saved show in the pages.
        pages = m_preview(m_doc.definition(), record);
    } catch (const Error& e) {
        QELMsgBox(e.description(), msgstyle::Exclamation, m_name);
        return false;
    }
    if (!pages)
        return false;
    PreviewDialog dialog(pages, UIStrings::GetUIString(text::Preview).remove(QLatin1Char('&')) + QStringLiteral(" - ") + m_name,
                         this);
    // Blocks until the viewer is closed, so true comes back only after the user has finished with
    // it.
    dialog.exec();
    return true;
}

void ReportDesignerWindow::editSettings()
{
    ReportSettingsDialog dialog(m_doc.definition(), m_selectionCheck, m_name, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const rep::ReportDefinition edited = dialog.edited();
    // Confirming without a change adds no undo step, so the report does not count as modified.
    if (!(edited == m_doc.definition()))
        m_doc.changeReport(edited, UIStrings::GetUIString(text::SettingsMenu).remove(QLatin1Char('&')));
}

// Checks, converts, writes and only then marks the document as saved. A failure at any step shows
// a message and leaves the document modified.
bool ReportDesignerWindow::save()
{
    if (!formulasParse(true))
        return false;
    const rep::ReportDefinition& d = m_doc.definition();
    QString why;
    // An empty result means the definition was refused; the reason, if there is one, is added to
    // the message below.
    const QByteArray bytes = storedForm(d, &why);
    QSaveFile out(m_file);
    // The tests run in this order on purpose: a refused definition opens no file. QSaveFile
    // replaces the target only on commit, so a failed or short write leaves the previous file
    // whole.
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        QString message = UIStrings::GetUIString(text::Unreadable);
        if (!why.isEmpty())
            message += QLatin1Char('\n') + why;
        QELMsgBox(message, msgstyle::Exclamation, m_name);
        return false;
    }
    // Only after the commit, since a document marked as saved would be closed without a question.
    m_doc.markSaved();
    return true;
}

void ReportDesignerWindow::closeEvent(QCloseEvent* event)
{
    if (m_doc.isModified()) {
        const int32_t answer = QELMsgBox(UIStrings::GetUIString(text::SaveChanges).arg(m_name),
                                         msgstyle::YesNoCancel | msgstyle::Question, m_name);
        // The window stays open on Cancel, on no answer, and on Yes when saving failed, so a
        // refused save loses no work. No falls through and drops the changes.
        if (answer == answer::Cancel || answer == answer::None || (answer == answer::Yes && !save())) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // Sent only when the close is accepted; a cancelled one does not reach this.
    Q_EMIT closed();
}

}  // namespace qel::design
