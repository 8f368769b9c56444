/*
 * Shows the properties of one selected report element, or of a band when nothing is selected, and
 * writes edits back to the design document. All rows are built once in the constructor;
 * showSelection fills them and hides those that do not fit the element's kind. A user's edit ends
 * in apply, which rebuilds the element from all boxes together and hands it to the document.
 * m_loading holds apply back while the boxes are being filled. Formula checking runs beside this
 * on each text change and only reports.
 */
#include "client/design/propertiespanel.h"

#include "client/design/designchecks.h"
#include "client/design/designtexts.h"
#include "shared/uistrings.h"

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

namespace {

// Keyboard tracking is off so that a typed number arrives once it is finished; otherwise typing
// 125 would apply 1, 12 and 125 in turn. The same box serves the font size, with its own upper
// limit.
QDoubleSpinBox* millimetres(QWidget* parent, double most = 2000)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, most);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setKeyboardTracking(false);
    return box;
}

// Puts two widgets into one field of the form. The layout makes them children of the new widget,
// so hiding that one hides both.
QWidget* pair(QWidget* parent, QWidget* a, QWidget* b)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a);
    l->addWidget(b);
    return w;
}

}  // namespace

// The document is kept by reference and must outlive the panel.
PropertiesPanel::PropertiesPanel(DesignDocument& document, QWidget* parent) : QWidget(parent), m_doc(document)
{
    m_form = new QFormLayout(this);
    m_x = millimetres(this);
    m_y = millimetres(this);
    m_width = millimetres(this);
    m_height = millimetres(this);
    m_place = pair(this, m_x, m_y);
    m_size = pair(this, m_width, m_height);
    m_form->addRow(UIStrings::GetUIString(text::Place), m_place);
    m_form->addRow(UIStrings::GetUIString(text::Size), m_size);
    m_content = new QLineEdit(this);
    m_contentLabel = new QLabel(this);
    m_form->addRow(m_contentLabel, m_content);
    m_error = new QLabel(this);
    // One line, never wider than the panel (the whole text as its tip): a
    // wrapped label in this Qt's form layout writes past the layout's arrays.
    m_error->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_form->addRow(QString(), m_error);
    m_format = new QLineEdit(this);
    m_form->addRow(UIStrings::GetUIString(text::Format), m_format);
    m_fontFamily = new QLineEdit(this);
    m_fontSize = millimetres(this, 200);
    m_font = pair(this, m_fontFamily, m_fontSize);
    m_form->addRow(UIStrings::GetUIString(text::Font), m_font);
    m_bold = new QCheckBox(UIStrings::GetUIString(text::Bold), this);
    m_italic = new QCheckBox(UIStrings::GetUIString(text::Italic), this);
    m_styles = pair(this, m_bold, m_italic);
    m_form->addRow(QString(), m_styles);
    m_align = new QComboBox(this);
    // The text ids of the alignments follow each other from Left. The index is also the number of
    // the rep::Align value, as showSelection and apply cast between them, so the order here must
    // match that enum.
    for (int i = 0; i < 3; ++i)
        m_align->addItem(UIStrings::GetUIString(text::Left + i));
    m_form->addRow(UIStrings::GetUIString(text::Alignment), m_align);
    m_lineWidth = millimetres(this, 10);
    // Replaces the one decimal set by millimetres, as line widths need finer steps such as 0.25.
    m_lineWidth->setDecimals(2);
    m_lineWidth->setSingleStep(0.1);
    m_form->addRow(UIStrings::GetUIString(text::LineWidth), m_lineWidth);
    m_canGrow = new QCheckBox(UIStrings::GetUIString(text::CanGrow), this);
    m_form->addRow(QString(), m_canGrow);
    m_suppressEmpty = new QCheckBox(UIStrings::GetUIString(text::SuppressIfEmpty), this);
    m_suppressZero = new QCheckBox(UIStrings::GetUIString(text::SuppressIfZero), this);
    m_suppress = new QWidget(this);
    {
        auto* l = new QVBoxLayout(m_suppress);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(m_suppressEmpty);
        l->addWidget(m_suppressZero);
    }
    m_form->addRow(QString(), m_suppress);
    m_border = millimetres(this, 10);
    m_border->setDecimals(2);
    m_border->setSingleStep(0.1);
    m_form->addRow(UIStrings::GetUIString(text::Border), m_border);
    m_colour = new QLineEdit(this);
    m_colour->setPlaceholderText(QStringLiteral("#000000"));
    m_colourButton = new QToolButton(this);
    m_colourButton->setToolTip(UIStrings::GetUIString(text::ChooseColour));
    m_colourRow = pair(this, m_colour, m_colourButton);
    m_form->addRow(UIStrings::GetUIString(text::Colour), m_colourRow);
    m_colourError = new QLabel(this);
    // One line, never wider than the panel (the whole text as its tip): a
    // wrapped label in this Qt's form layout writes past the layout's arrays.
    m_colourError->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_colourError->setStyleSheet(QStringLiteral("color: #b00000"));
    m_form->addRow(QString(), m_colourError);
    connect(m_colourButton, &QToolButton::clicked, this, &PropertiesPanel::chooseColour);
    m_bandHeight = millimetres(this, 500);
    m_form->addRow(UIStrings::GetUIString(text::BandHeight), m_bandHeight);
    m_groupKey = new QLineEdit(this);
    m_form->addRow(UIStrings::GetUIString(text::Formula), m_groupKey);
    // The error line shows below the key too.
    connect(m_groupKey, &QLineEdit::textChanged, this, &PropertiesPanel::checkContent);
    connect(m_groupKey, &QLineEdit::editingFinished, this, &PropertiesPanel::apply);

    for (QDoubleSpinBox* box : {m_x, m_y, m_width, m_height, m_fontSize, m_lineWidth, m_border, m_bandHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PropertiesPanel::apply);
    // Text boxes apply on Enter or when the focus leaves, so a half-typed formula or colour is not
    // stored.
    for (QLineEdit* box : {m_content, m_format, m_fontFamily, m_colour})
        connect(box, &QLineEdit::editingFinished, this, &PropertiesPanel::apply);
    connect(m_content, &QLineEdit::textChanged, this, &PropertiesPanel::checkContent);
    connect(m_bold, &QCheckBox::toggled, this, &PropertiesPanel::apply);
    connect(m_italic, &QCheckBox::toggled, this, &PropertiesPanel::apply);
    for (QCheckBox* box : {m_canGrow, m_suppressEmpty, m_suppressZero})
        connect(box, &QCheckBox::toggled, this, &PropertiesPanel::apply);
    // The activated signal comes from the user's choice only, not from setCurrentIndex.
    connect(m_align, &QComboBox::activated, this, &PropertiesPanel::apply);
    // The width with every row in: the widest the panel ever needs.
    m_fullWidth = sizeHint().width();
    showSelection({}, -1);
}

void PropertiesPanel::setRow(QWidget* field, bool visible)
{
    // The row's widgets are hidden, not the form's row: the form layout of
    // this Qt writes past its arrays when rows are hidden and shown while it
    // lays itself out (a heap corruption that crashed later tests).
    field->setVisible(visible);
    // Rows added with an empty label text may have no label widget, hence the test.
    if (QWidget* label = m_form->labelForField(field))
        label->setVisible(visible);
}

// Decides what the panel edits: m_ref for exactly one selected element, m_band only when the
// selection is empty. With two elements selected the band given is ignored and m_band is -1. Call
// it again after the selection changes, as apply writes to whatever was stored here last.
void PropertiesPanel::showSelection(const ElementRefs& selection, int band)
{
    // The setters below emit the same signals as a user's edit. Without the flag the first
    // setValue would run apply and write the previous element's values from the other boxes into
    // this one.
    m_loading = true;
    m_ref = selection.size() == 1 ? selection.front() : ElementRef{};
    const rep::ReportElement* e = m_doc.element(m_ref);
    const auto& bands = m_doc.definition().bands;
    m_band = !e && selection.empty() && band >= 0 && band < int(bands.size()) ? band : -1;
    // A picture counts among the texts because its file name is edited in the content box; the
    // font, style and alignment rows leave it out again.
    const bool texts = e && e->kind != rep::ElementKind::Line && e->kind != rep::ElementKind::Box;
    const bool values = e && (e->kind == rep::ElementKind::Field || e->kind == rep::ElementKind::Formula);
    const bool strokes = e && (e->kind == rep::ElementKind::Line || e->kind == rep::ElementKind::Box);
    setRow(m_place, e);
    setRow(m_size, e);
    setRow(m_content, texts);
    setRow(m_format, values);
    setRow(m_font, texts && e->kind != rep::ElementKind::Picture);
    setRow(m_styles, texts && e->kind != rep::ElementKind::Picture);
    setRow(m_align, texts && e->kind != rep::ElementKind::Picture);
    setRow(m_lineWidth, strokes);
    setRow(m_canGrow, texts && e->kind != rep::ElementKind::Picture && e->kind != rep::ElementKind::PageNofM);
    setRow(m_suppress, values);
    setRow(m_border, e && !strokes);
    setRow(m_colourRow, e && e->kind != rep::ElementKind::Picture);
    // A message about a colour typed for the previous element must not stay.
    setRow(m_colourError, false);
    setRow(m_bandHeight, m_band >= 0);
    // groupOfBand reads m_band, so this has to follow its assignment above.
    setRow(m_groupKey, groupOfBand() >= 0);
    if (groupOfBand() >= 0)
        m_groupKey->setText(m_doc.definition().groups[size_t(groupOfBand())].key);
    // Boxes of hidden rows are filled too. apply reads nearly all boxes whatever the kind, so one
    // left unfilled would carry the last element's value into this one.
    if (e) {
        m_x->setValue(e->x);
        m_y->setValue(e->y);
        m_width->setValue(e->width);
        m_height->setValue(e->height);
        const int label = e->kind == rep::ElementKind::Field     ? text::Field
                          : e->kind == rep::ElementKind::Formula ? text::Formula
                          : e->kind == rep::ElementKind::Picture ? text::PictureFile
                                                                 : text::Text;
        m_contentLabel->setText(UIStrings::GetUIString(label));
        m_content->setText(e->text);
        m_format->setText(e->format);
        m_fontFamily->setText(e->font.family);
        m_fontSize->setValue(e->font.size);
        m_bold->setChecked(e->font.bold);
        m_italic->setChecked(e->font.italic);
        m_align->setCurrentIndex(int(e->align));
        m_lineWidth->setValue(e->lineWidth);
        m_canGrow->setChecked(e->canGrow);
        m_suppressEmpty->setChecked(e->suppressIfEmpty);
        m_suppressZero->setChecked(e->suppressIfZero);
        m_border->setValue(e->border);
        showColour(e->color);
    }
    if (m_band >= 0)
        m_bandHeight->setValue(bands[size_t(m_band)].height);
    m_loading = false;
    // An unchanged text emits no textChanged, yet the new selection may need another verdict, so
    // the check is run once by hand.
    checkContent();
}

// An element without a colour keeps an empty text, while the swatch shows black for it.
void PropertiesPanel::showColour(const QString& colour)
{
    m_colour->setText(colour);
    QPixmap swatch(12, 12);
    swatch.fill(colour.isEmpty() ? QColor(Qt::black) : QColor::fromString(colour));
    m_colourButton->setIcon(QIcon(swatch));
}

void PropertiesPanel::chooseColour()
{
    const rep::ReportElement* e = m_doc.element(m_ref);
    if (!e)
        return;
    const QColor start = e->color.isEmpty() ? QColor(Qt::black) : QColor::fromString(e->color);
    const QColor chosen = QColorDialog::getColor(start, this, UIStrings::GetUIString(text::ChooseColour));
    // A cancelled dialog returns an invalid colour; nothing is changed then.
    if (!chosen.isValid())
        return;
    m_colour->setText(chosen.name(QColor::HexRgb));
    // setText does not emit editingFinished, so the choice has to be applied by hand.
    apply();
}

// Gives the index into the report's groups for a group header or footer band, and -1 for other
// bands, for no band, or for a group number outside the list. The bounds are tested on each call
// against the definition as it stands then, so callers may index with a result of 0 or more.
int PropertiesPanel::groupOfBand() const
{
    const rep::ReportDefinition& d = m_doc.definition();
    if (m_band < 0 || m_band >= int(d.bands.size()))
        return -1;
    const rep::ReportBand& b = d.bands[size_t(m_band)];
    const bool grouped = b.kind == rep::BandKind::GroupHeader || b.kind == rep::BandKind::GroupFooter;
    return grouped && b.group >= 0 && b.group < int(d.groups.size()) ? b.group : -1;
}

// A selected formula element is checked by its content, a group band by its key. The result is
// only shown; apply does not ask for it. This also runs while showSelection fills the boxes, as it
// does not look at m_loading.
void PropertiesPanel::checkContent()
{
    const rep::ReportElement* e = m_doc.element(m_ref);
    FormulaCheck check;
    if (e && e->kind == rep::ElementKind::Formula)
        check = checkFormula(m_content->text());
    else if (!e && groupOfBand() >= 0)
        check = checkFormula(m_groupKey->text());
    m_error->setText(check.ok ? QString()
                              : UIStrings::GetUIString(text::FormulaError).arg(check.position).arg(check.message));
    m_error->setToolTip(m_error->text());
    setRow(m_error, !check.ok);
}

// Stores the panel's state through the document's own change calls and never edits the definition
// in place. A band takes the first branch; otherwise all boxes are written into a copy of the
// element, not just the one that was edited.
void PropertiesPanel::apply()
{
    if (m_loading)
        return;
    if (m_band >= 0) {
        const int group = groupOfBand();
        // A blank key is ignored and the group keeps its old one. The comparison stops an
        // unchanged key from being stored again when only the height was edited.
        if (group >= 0 && !m_groupKey->text().trimmed().isEmpty()
            && m_groupKey->text() != m_doc.definition().groups[size_t(group)].key) {
            rep::ReportDefinition d = m_doc.definition();
            d.groups[size_t(group)].key = m_groupKey->text();
            m_doc.changeReport(d, QStringLiteral("group key"));
            // One call makes one change to the document: either the key or the height.
            return;
        }
        m_doc.setBandHeight(m_band, m_bandHeight->value());
        return;
    }
    const rep::ReportElement* current = m_doc.element(m_ref);
    if (!current)
        return;
    // Starting from a copy keeps everything the panel has no box for, and current still gives the
    // old text for the fallback below.
    rep::ReportElement e = *current;
    e.x = m_x->value();
    e.y = m_y->value();
    e.width = m_width->value();
    e.height = m_height->value();
    if (e.kind != rep::ElementKind::Line && e.kind != rep::ElementKind::Box)
        e.text = m_content->text();
    e.format = m_format->text();
    // An emptied font box keeps the family the element had.
    if (!m_fontFamily->text().trimmed().isEmpty())
        e.font.family = m_fontFamily->text().trimmed();
    // The box allows 0, but a font needs some size: 0 is stored as 1, while 9.5 stays 9.5.
    e.font.size = std::max(1.0, m_fontSize->value());
    e.font.bold = m_bold->isChecked();
    e.font.italic = m_italic->isChecked();
    e.align = rep::Align(m_align->currentIndex());
    e.lineWidth = m_lineWidth->value();
    e.canGrow = m_canGrow->isChecked();
    e.suppressIfEmpty = m_suppressEmpty->isChecked();
    e.suppressIfZero = m_suppressZero->isChecked();
    e.border = m_border->value();
    // A colour by its name or #rrggbb, stored as #rrggbb; one not known keeps
    // the element's and is told below the box.
    const QString typed = m_colour->text().trimmed();
    // An empty box is no error: it clears the element's colour. "red" is stored as "#ff0000".
    const QColor colour = typed.isEmpty() ? QColor() : QColor::fromString(typed);
    setRow(m_colourError, !typed.isEmpty() && !colour.isValid());
    // Only the colour is held back; the other values are still stored by this call.
    if (!typed.isEmpty() && !colour.isValid()) {
        m_colourError->setText(UIStrings::GetUIString(text::NoColour).arg(typed));
        m_colourError->setToolTip(m_colourError->text());
    } else {
        e.color = typed.isEmpty() ? QString() : colour.name(QColor::HexRgb);
    }
    // A field or formula left empty would not read back: it keeps its text.
    if ((e.kind == rep::ElementKind::Field || e.kind == rep::ElementKind::Formula) && e.text.trimmed().isEmpty())
        e.text = current->text;
    m_doc.changeElement(m_ref, e);
}

}  // namespace qel::design
