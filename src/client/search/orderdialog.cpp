/*
 * Lets the user order data by up to FieldCount fields, each picked as a path of captions with a
 * direction. setOrder turns the order text into captions in the pickers, and Order turns them back
 * into the fields' names. OK first tries the order on the data and keeps the dialog open with a
 * message when it is refused. runOrderDialog fills the one dialog the program keeps, runs it and
 * returns the new order, so every use must set the server, the data and the order anew.
 */
#include "client/search/orderdialog.h"

#include "client/data/sessions.h"
#include "client/header/fieldpathtree.h"
#include "client/header/unipopup.h"
#include "client/grid/shownterms.h"
#include "client/search/ordertext.h"
#include "components/sql/sql.h"
#include "platform/error.h"
#include "shared/closekey.h"
#include "shared/languagenotice.h"
#include "shared/msgbox.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <functional>

namespace qel::search {

namespace {
namespace orderids {
constexpr int NoOrder = 172;          // "<no order>"
constexpr int Ascending = 400;
constexpr int Descending = 401;
constexpr int Title = 402;            // "Order Data"
constexpr int FirstFrame = 403;       // "Order Data by"
constexpr int LaterFrame = 404;       // "Then by"
constexpr int PickerCaption = 486;    // "Data selection"
constexpr int Refused = 1480;         // "The data cannot be ordered by %1: %2"
}  // namespace orderids

// The pickers offer two levels of links and the empty entry first.
constexpr int PickerLevels = 2;
// The empty entry is how the user takes a field out of the order again.
constexpr int32_t PickerFlags = header::pathflag::LinkKinds | header::pathflag::EmptyEntry;
// Each frame stands a little to the right of the one above it (240 twips).
constexpr int FrameIndent = 16;
// The pickers hold about this many characters.
constexpr int PickerChars = 30;
// Links followed when a shown path is taken back to the fields' names.
constexpr int NameLevels = 4;

using LevelFields = std::vector<ds::FieldDef>;

// A path shown by captions (or typed by the fields' own names) as the
// fields' names, walking the levels the picker walks (header::walkSpelledPath:
// a plain field ends the path, links lead on). Nothing when no field of the
// levels reads so.
std::optional<QString> systemPath(const LevelFields& fields, const QString& text,
                                  const std::function<QString(const QString&)>& caption,
                                  const std::function<LevelFields(const QString&)>& levelOf)
{
    // With a link IDGRCurrency captioned "Currency" that leads to a table with a field Code, the
    // text "Currency.Code" is found as two entries, and their names are joined to
    // "IDGRCurrency.Code".
    const auto offered = [&caption](const LevelFields& level) {
        return header::pathLevel(level, true, true, ~0, caption);
    };
    const auto below = [&](const header::PathField& link) { return offered(levelOf(link.linkedType)); };
    const auto read = [](const header::PathField& f) { return f; };
    // The walk may follow more links (NameLevels, 4) than the pickers offer (PickerLevels, 2), so
    // that a deeper path shown by setOrder can still be taken back to names.
    const std::optional<header::SpelledPath<header::PathField>> found = header::walkSpelledPath(
        text, offered(fields), NameLevels, false, below, read);
    if (!found)
        return std::nullopt;
    QStringList names;
    for (const header::PathField& f : found->entries)
        names << f.name;
    return names.join(QLatin1Char('.'));
}
}  // namespace

OrderDialog::OrderDialog(QWidget* parent) : AnswerDialog(parent)
{
    installCloseKey(this);
    m_bug.Register(QStringLiteral("QELDOrder"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* box = new QVBoxLayout(this);
    // The dialog keeps to the size its layout asks for: the user cannot resize it, and it grows or
    // shrinks when a switch of the language changes the length of its texts.
    box->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < FieldCount; ++i) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(QStringLiteral("OrderFrame%1").arg(i + 1));
        auto* picker = new header::UniEdit(frame);
        picker->setObjectName(QStringLiteral("UEOrder%1").arg(i));
        picker->setPopMode(header::popmode::FieldPicker);
        picker->setMinimumWidth(picker->fontMetrics().averageCharWidth() * PickerChars);
        header::UniPopup* popup = picker->PopUp();
        popup->setLevels(PickerLevels);
        popup->setFlags(PickerFlags);
        // Radio buttons exclude each other within one parent. Each pair belongs to its own frame,
        // so choosing a direction in one frame leaves the others alone.
        auto* asc = new QRadioButton(frame);
        asc->setObjectName(QStringLiteral("optAsc%1").arg(i));
        auto* desc = new QRadioButton(frame);
        desc->setObjectName(QStringLiteral("optDesc%1").arg(i));
        asc->setChecked(true);
        auto* row = new QHBoxLayout(frame);
        row->addWidget(picker, 1);
        auto* choice = new QVBoxLayout;
        choice->addWidget(asc);
        choice->addWidget(desc);
        row->addLayout(choice);
        auto* place = new QHBoxLayout;
        place->addSpacing(i * FrameIndent);
        place->addWidget(frame);
        // The space on the right makes up for the indent on the left. Both add up to (FieldCount -
        // 1) * FrameIndent in every row, which keeps the frames equally wide: the second frame has
        // 16 pixels on its left and one step less than the first on its right.
        place->addSpacing((FieldCount - 1 - i) * FrameIndent);
        box->addLayout(place);
        m_frames[std::size_t(i)] = frame;
        m_pickers[std::size_t(i)] = picker;
        m_asc[std::size_t(i)] = asc;
        m_desc[std::size_t(i)] = desc;
    }
    auto* ok = new QPushButton(this);
    ok->setObjectName(QStringLiteral("cmdButtonOK"));
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("cmdButtonCancel"));
    ok->setDefault(true);
    // Without this, Cancel would become the default button while it has the focus, and Return
    // would press it instead of OK.
    cancel->setAutoDefault(false);
    setButtons(ok, cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &OrderDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &OrderDialog::reject);
    // The program keeps the dialog: its texts follow a switch of the language.
    LanguageNotice::showAndFollow(this, [this] { applyTexts(); });
}

void OrderDialog::applyTexts()
{
    // Runs at construction and again at each switch of the language. It sets the fixed texts only;
    // the paths in the pickers are written by setOrder.
    setWindowTitle(UIStrings::GetUIString(orderids::Title));
    for (int i = 0; i < FieldCount; ++i) {
        const auto at = std::size_t(i);
        m_frames[at]->setTitle(UIStrings::GetUIString(i == 0 ? orderids::FirstFrame : orderids::LaterFrame));
        header::UniPopup* popup = m_pickers[at]->PopUp();
        popup->setEmptyText(UIStrings::GetUIString(orderids::NoOrder));
        popup->setCaption(UIStrings::GetUIString(orderids::PickerCaption));
        m_asc[at]->setText(UIStrings::GetUIString(orderids::Ascending));
        m_desc[at]->setText(UIStrings::GetUIString(orderids::Descending));
    }
    okButton()->setText(UIStrings::GetUIString(buttontext::OK));
    cancelButton()->setText(UIStrings::GetUIString(buttontext::Cancel));
}

OrderDialog::~OrderDialog() = default;

DataGlobalsPtr OrderDialog::session() const
{
    // A server ID that is not set (0) or is negative falls back to session 1.
    return Sessions::item(m_serverID > 0 ? m_serverID : 1);
}

QString OrderDialog::toUser(const QString& name) const
{
    // Each level by its caption, joined by "." as the picker's path box joins them.
    const DataGlobalsPtr g = session();
    // A path such as "IDGRCurrency.Code" is captioned level by level, "IDGRCurrency" and "Code"
    // each on its own, so the shown path has as many levels as the stored one. systemPath relies
    // on the same captions to find the way back.
    QStringList shown;
    for (const QString& level : name.split(QLatin1Char('.')))
        shown << pathCaption(g, level.trimmed());
    return shown.join(QLatin1Char('.'));
}

QString OrderDialog::toSystem(const QString& text) const
{
    // The fields of the data are tried first, since a path can only be followed through real
    // links. The dictionary, which is given the text as a whole, comes second, and without a
    // session the text is returned as it is.
    const ds::CachePtr rows = m_data ? m_data->Data() : nullptr;
    const ds::ServerPtr server = m_data ? m_data->Server() : nullptr;
    const DataGlobalsPtr g = session();
    if (rows) {
        const LevelFields top = rows->fieldDefs();
        if (const std::optional<QString> path = systemPath(
                top, text.trimmed(), [g](const QString& name) { return pathCaption(g, name); },
                [server](const QString& type) -> LevelFields {
                    // Only the field definitions of the linked type are wanted, hence the
                    // condition ID=0 instead of a read of the table. Without a server, or when the
                    // rows cannot be opened, the level has no fields.
                    const ds::CachePtr level = server ? SDObject::openRecords(server, type, QString(),
                                                                              QStringLiteral("ID=0"), QString(), QString())
                                                      : nullptr;
                    return level ? level->fieldDefs() : LevelFields();
                }))
            return *path;
    }
    // A name the levels do not show: the dictionary's name, else as typed.
    return g ? g->Translate(text, UIStrings::UILanguage(), lang::Identifiers) : text;
}

void OrderDialog::setDataOB(const SDObjectPtr& data)
{
    m_data = data;
    // The data's server is taken only when no ID was set, so setServerID has to come before this
    // call. An ID taken here stays until setServerID changes it, even if data of another server
    // follow.
    if (m_serverID == 0 && data)
        m_serverID = data->serverID();
    for (header::UniEdit* picker : m_pickers)
        picker->PopUp()->setDataOB(data);
}

void OrderDialog::setOrder(const QString& order)
{
    Proc p(m_bug, QStringLiteral("QELDOrder.ParseOrder"));
    p.run([&] {
        // All frames are written, also those past the end of the order: with one field given, the
        // first frame shows it and the others get a default OrderField. This clears what the last
        // use of the dialog left behind.
        const std::vector<OrderField> fields = parseOrderText(order, FieldCount);
        for (int i = 0; i < FieldCount; ++i) {
            const bool given = i < int(fields.size());
            const OrderField f = given ? fields[std::size_t(i)] : OrderField();
            // An empty name skips toUser, which would otherwise ask for the caption of one empty
            // level.
            m_pickers[std::size_t(i)]->setText(f.name.isEmpty() ? QString() : toUser(f.name));
            (f.descending ? m_desc : m_asc)[std::size_t(i)]->setChecked(true);
        }
    });
}

QString OrderDialog::Order() const
{
    std::vector<OrderField> fields;
    for (int i = 0; i < FieldCount; ++i) {
        const QString shown = m_pickers[std::size_t(i)]->Text().trimmed();
        // An empty picker still adds its entry, with an empty name, so buildOrderText gets
        // FieldCount entries and may find a gap between two used ones.
        fields.push_back({shown.isEmpty() ? QString() : toSystem(shown), m_desc[std::size_t(i)]->isChecked()});
    }
    return buildOrderText(fields);
}

std::optional<QString> OrderDialog::refusal(const QString& order) const
{
    // An empty order is a valid answer: it means the data are not ordered, and there is nothing to
    // try on the server.
    if (order.trimmed().isEmpty())
        return std::nullopt;
    const QString type = m_data ? m_data->OType() : m_dataObject;
    const DataGlobalsPtr g = session();
    // The data's own server is preferred; the session's serves when the dialog has only a type
    // name and no data object.
    const ds::ServerPtr server = m_data && m_data->Server() ? m_data->Server() : (g ? g->Server() : nullptr);
    // An order can fail in two ways, and both give the reason shown to the user: rows that do not
    // open leave it in the server's last error, and an Error thrown on the way brings its own
    // description. Nullopt means that neither happened.
    try {
        if (!server || type.isEmpty()) {
            // Nothing to order: at least the text must be an order.
            sql::OrderBy::parse(order, sql::Dialect::Jet);
            return std::nullopt;
        }
        // The rows of the type in that order, none of them read: the cache's
        // parser and the type's fields decide.
        if (!SDObject::openRecords(server, type, order, QString(), QString(), QStringLiteral("1=0")))
            return server->lastOpenError();
    } catch (const Error& e) {
        return e.description();
    }
    return std::nullopt;
}

void OrderDialog::accept()
{
    Proc p(m_bug, QStringLiteral("QELDOrder.cmdButtonOK_Click"), Proc::LocalTop);
    p.run([&] {
        // The order is already in the fields' names here, so the message below quotes those and
        // not the captions in the pickers.
        const QString order = Order();
        if (const std::optional<QString> why = refusal(order)) {
            docMsgBox(UIStrings::GetUIString(orderids::Refused, {Variant(order), Variant(*why)}),
                      msgstyle::OKOnly | msgstyle::Exclamation, windowTitle());
            // The dialog stays open with the user's entries untouched, ready to be corrected from
            // the first picker on.
            m_pickers[0]->setFocus();
            return;
        }
        AnswerDialog::accept();
    });
}

void OrderDialog::showEvent(QShowEvent* event)
{
    AnswerDialog::showEvent(event);
    // The dialog is kept between uses and would otherwise open with the focus where it was last,
    // for instance on OK.
    m_pickers[0]->setFocus();
}

OrderDialog* orderDialog()
{
    // The main window owns the dialog and may destroy it first. The QPointer then turns null, and
    // the next call makes a new dialog instead of using a dead one.
    static QPointer<OrderDialog> dialog;
    if (!dialog) {
        dialog = new OrderDialog(UIGlobal::mainWindow());
        OrderDialog* made = dialog;
        // Deletes the dialog while the application object still exists. The dialog is also the
        // context of the connection, so if it has been destroyed before, the connection is gone
        // and nothing is deleted twice.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, made, [made] { delete made; });
    }
    return dialog;
}

std::optional<QString> runOrderDialog(const OrderDialogRequest& request)
{
    Proc p(Proc::Module, QStringLiteral("QELDocObject.DataOrder"), Proc::LocalTop);
    return p.run(std::optional<QString>(), [&]() -> std::optional<QString> {
        OrderDialog* d = orderDialog();
        // The order of these calls matters: the server ID goes first because setDataOB fills it in
        // only when it is 0, and setOrder comes last because its captions are read from the
        // session of that server.
        d->setServerID(request.serverID);
        d->setDataObject(request.objectType);
        d->setDataOB(request.dataOB);
        // A text kept in every language is ordered by what the list shows of
        // it; the dialog names its field.
        const ds::CachePtr rows = request.dataOB ? request.dataOB->Data() : nullptr;
        d->setOrder(rows ? grid::storedOrder(*rows, request.order) : request.order);
        d->exec();
        // Nullopt tells the caller that the dialog was not confirmed. An empty text is different:
        // the user confirmed with no field chosen.
        if (!d->Result())
            return std::nullopt;
        // Undoes storedOrder above, so the caller gets the order in the same form as the one it
        // passed in. Without rows neither conversion is made.
        return rows ? grid::shownOrder(*rows, d->Order()) : d->Order();
    });
}

}  // namespace qel::search
