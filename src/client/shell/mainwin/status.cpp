/*
 * Drives two panels of a window's status bar, one for messages and one for the record position,
 * page or read count. QELStatus composes the texts and holds the state; it fetches a StatusBarView
 * through its provider at each use and skips the display when there is none. QStatusBarView
 * carries the calls out on Qt labels. Message and WaitMsg share the message panel, where the last
 * plain message comes back once every wait has ended. RecInfo, PageInfo and RecReadInfo share the
 * record panel, and each leaves a closure in m_reshow that repeats its call after a language
 * change.
 */
#include "client/shell/mainwin/status.h"

#include "client/data/datamap.h"
#include "client/document/dochooks.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/actionlog.h"
#include "shared/msgbox.h"
#include "shared/textutil.h"
#include "shared/languagenotice.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>

namespace qel {

namespace {

const QString& stMsgKey()
{
    static const QString k = QStringLiteral("msg");
    return k;
}

const QString& stRecKey()
{
    static const QString k = QStringLiteral("rec");
    return k;
}

// These are ids for UIStrings::GetUIString, not texts. They are looked up each time a text is
// composed, so repeating a call through m_reshow fetches them again.
constexpr int kTextPage = 450;
// "filtered": the window's run-time filter is on (said in words, since a
// bare "+" after the count reads as "more rows than that").
constexpr int kTextFiltered = 1216;
constexpr int kTextRecordsRead = 447;

}  // namespace

StatusBarView::~StatusBarView() = default;

// ---------------------------------------------------------------- QStatusBarView

QStatusBarView::QStatusBarView(QStatusBar* bar) : m_bar(bar)
{
    // The bar is the parent of both labels and deletes them with itself, so the view must not
    // delete them.
    auto* msg = new QLabel(bar);
    msg->setObjectName(stMsgKey());
    auto* rec = new QLabel(bar);
    rec->setObjectName(stRecKey());
    rec->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch of 1 gives the message the free width. The record label is added as a permanent
    // widget, so the bar's own temporary messages don't cover it.
    bar->addWidget(msg, 1);
    bar->addPermanentWidget(rec);
    m_msg = msg;
    m_rec = rec;
}

// Any key other than the record key ends up in the message panel, here and in panelText. A label
// that is gone makes the call do nothing.
void QStatusBarView::setPanelText(const QString& key, const QString& text)
{
    QLabel* panel = key == stRecKey() ? m_rec.data() : m_msg.data();
    if (panel)
        panel->setText(text);
}

QString QStatusBarView::panelText(const QString& key) const
{
    const QLabel* panel = key == stRecKey() ? m_rec.data() : m_msg.data();
    return panel ? panel->text() : QString();
}

void QStatusBarView::repaint()
{
    if (m_bar)
        m_bar->repaint();
}

void QStatusBarView::startBusyAnimation()
{
    if (m_animation)
        m_animation->play();
}

void QStatusBarView::stopBusyAnimation()
{
    if (m_animation)
        m_animation->stop();
}

void QStatusBarView::setMousePointer(int pointer)
{
    if (!m_bar)
        return;
    // The cursor is set on the whole top-level window, not just on the bar. Any pointer value
    // other than Hourglass takes the override off again.
    QWidget* window = m_bar->window();
    if (pointer == QELStatus::Hourglass)
        window->setCursor(Qt::WaitCursor);
    else
        window->unsetCursor();
}

// ---------------------------------------------------------------- QELStatus

QELStatus::QELStatus()
{
    m_bug.Register(QStringLiteral("QELStatus"));
    // No context object is passed and the callback holds a bare this, so the connection is kept
    // for the destructor to cut.
    m_languageFollower = LanguageNotice::follow(nullptr, [this] { followLanguage(); });
}

QELStatus::~QELStatus()
{
    QObject::disconnect(m_languageFollower);
}

// Forgets the cached set name, then repeats the last record, page or read-count display. Without
// the reset RecInfo would find the same cache and show the name in the old language.
void QELStatus::followLanguage()
{
    Proc p(m_bug, QStringLiteral("QELStatus.LanguageChanged"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        m_lastCache.reset();
        m_lastType.clear();
        m_lastName.clear();
        // Runs a copy, because the repeated call assigns m_reshow itself and would otherwise
        // destroy the closure while it is still executing.
        if (const std::function<void()> reshow = m_reshow)
            reshow();
    });
}

// The single instance is held by a shared_ptr because Cast_ISCB hands it out with
// shared_from_this, which needs a shared owner.
std::shared_ptr<QELStatus> QELStatus::instancePtr()
{
    static const std::shared_ptr<QELStatus> status = std::make_shared<QELStatus>();
    return status;
}

QELStatus& QELStatus::instance()
{
    return *instancePtr();
}

StatusBarView* QELStatus::view() const
{
    return m_viewProvider ? m_viewProvider() : nullptr;
}

// The text is remembered for the end of a wait only when there is a view to show it. Logging
// doesn't depend on the view, but blank messages are left out of the log.
void QELStatus::Message(const QString& message, int options)
{
    Proc p(m_bug, QStringLiteral("QELStatus.Message"));
    p.run([&] {
        if (StatusBarView* v = view()) {
            v->setPanelText(stMsgKey(), message);
            m_msgText = message;
            if (options & RepaintNow)
                v->repaint();
        }
        if (!message.trimmed().isEmpty())
            ActionLog::LogAction(QStringLiteral("statusMsg:") + message);
    });
}

// Builds the record text. With two or more rows selected the selection replaces the position: 3
// selected of 20 gives "Name ([3]/20)". Otherwise position 4 of 20 with rowCount 3 and rowFiltered
// set gives "Name (5[3+]/20)".
QString QELStatus::recordText(const QString& name, int32_t position, int32_t count, bool filtered, int32_t selCount,
                              int32_t rowCount, int32_t rowActualCount, bool rowFiltered)
{
    const QString plus = filtered ? QStringLiteral(", ") + UIStrings::GetUIString(kTextFiltered) : QString();
    if (selCount >= 2)
        return QStringLiteral("%1 ([%2]/%3%4)").arg(name).arg(selCount).arg(count).arg(plus);
    // A rowCount of 0 appears as "[0]" only if rowActualCount is something other than -1; a
    // rowCount of -1 always leaves the bracket out.
    QString rows;
    if (rowCount > 0 || (rowActualCount != -1 && rowCount != -1))
        rows = QStringLiteral("[%1%2]").arg(rowCount).arg(rowFiltered ? QStringLiteral("+") : QString());
    // The position counts from 0; before the first row it shows as the first
    // (0 for an empty set), beyond the last as the last.
    const int64_t sum = int64_t(position) + 1;
    // The sum is 64 bits wide so that adding 1 to the largest position can't overflow. With a
    // count of 20, position 25 shows 20, position -1 shows 0 and position -2 shows 1.
    int64_t shown;
    if (sum < 0)
        shown = count == 0 ? 0 : 1;
    else
        shown = qMin<int64_t>(sum, count);
    return QStringLiteral("%1 (%2%3/%4%5)").arg(name).arg(shown).arg(rows).arg(count).arg(plus);
}

// Shows name, position and count of a data object's set, at once or after the delay. Without an
// object or a cache it drops any waiting text, empties the panel and leaves nothing to repeat on a
// language change.
void QELStatus::RecInfo(const SDObjectPtr& data, bool filtered, bool delayed, int32_t selCount, int32_t rowCount,
                        int32_t rowActualCount, bool rowFiltered)
{
    Proc p(m_bug, QStringLiteral("QELStatus.RecInfo"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        m_reshow = nullptr;
        if (!data) {
            stopDelay();
            showRecord(QString());
            return;
        }
        const ds::CachePtr cache = data->Data();
        if (!cache) {
            stopDelay();
            showRecord(QString());
            return;
        }
        // The closure holds the data weakly, so the status bar doesn't keep a closed set alive;
        // once it is gone the repeat does nothing. It passes false for delayed, so the new
        // language shows at once and replaces a waiting text.
        m_reshow = [this, weak = std::weak_ptr<SDObject>(data), filtered, selCount, rowCount, rowActualCount,
                    rowFiltered] {
            if (const SDObjectPtr shown = weak.lock())
                RecInfo(shown, filtered, false, selCount, rowCount, rowActualCount, rowFiltered);
        };
        // The name is worked out only when the cache changes, and translated only when the type
        // name differs too, ignoring case. Moving between two sets of the same type therefore
        // reuses m_lastName. An expired weak pointer counts as a change.
        if (m_lastCache.lock() != cache) {
            m_lastCache = cache;
            const QString type = cache->TypeName();
            if (type.compare(m_lastType, Qt::CaseInsensitive) != 0 || m_lastName.isEmpty()) {
                m_lastType = type;
                const QString translated = QELDataMap::instance()
                                               .Translate(type, lang::Identifiers, UIStrings::UILanguage(),
                                                          data->serverID())
                                               .toText();
                m_lastName = text::ConvertCase(Variant(translated), 3).toText();
            }
        }
        // The set's total without reading every key of a large one first.
        const QString text = recordText(m_lastName, cache->AbsolutePosition(), cache->TotalCount(), filtered, selCount,
                                        rowCount, rowActualCount, rowFiltered);
        if (delayed) {
            // Every delayed call moves the update on: fast scrolling shows
            // only the last position.
            m_pendingRecord = text;
            if (!view())
                return;
            // The timer is made on the first delayed call and reused. Being single-shot, it fires
            // once per start, and starting it while it runs begins the interval anew.
            if (!m_delay) {
                m_delay = std::make_unique<QTimer>();
                m_delay->setSingleShot(true);
                m_delay->setInterval(DelayMs);
                QObject::connect(m_delay.get(), &QTimer::timeout, [this] {
                    Proc t(m_bug, QStringLiteral("QELStatus.Delayer_Timer"), Proc::LocalTop);
                    t.run([&] {
                        // Copied first, because stopDelay clears m_pendingRecord.
                        const QString pending = m_pendingRecord;
                        stopDelay();
                        showRecord(pending);
                    });
                });
            }
            m_delay->start();
        } else {
            // An immediate display must cancel the waiting one, or the timer would later overwrite
            // it with an older position.
            stopDelay();
            showRecord(text);
        }
    });
}

// Gives the waiting text only while the timer runs. A delayed call without a view stores its text
// but starts no timer, so that text isn't reported here.
QString QELStatus::pendingRecordText() const
{
    return m_delay && m_delay->isActive() ? m_pendingRecord : QString();
}

void QELStatus::stopDelay()
{
    if (m_delay)
        m_delay->stop();
    m_pendingRecord.clear();
}

void QELStatus::showRecord(const QString& text)
{
    if (StatusBarView* v = view())
        v->setPanelText(stRecKey(), text);
}

// Shows the page number and, if pages is above 0, the total: page 3 of 12 with additional set ends
// in "3 (12+)". A negative page stands for the last one, and page 0 empties the panel.
void QELStatus::PageInfo(int16_t currentPage, int16_t pages, bool additional)
{
    Proc p(m_bug, QStringLiteral("QELStatus.PageInfo"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        // Captured before currentPage is changed below, so the repeat starts from the caller's own
        // arguments.
        m_reshow = [this, currentPage, pages, additional] { PageInfo(currentPage, pages, additional); };
        if (currentPage < 0)
            currentPage = pages;
        QString text;
        if (currentPage > 0) {
            text = UIStrings::GetUIString(kTextPage) + QLatin1Char(' ') + QString::number(currentPage);
            if (pages > 0)
                text += QStringLiteral(" (%1%2)").arg(pages).arg(additional ? QStringLiteral("+") : QString());
        }
        showRecord(text);
    });
}

// A count of 0 or less empties the panel.
void QELStatus::RecReadInfo(int32_t recordsRead)
{
    Proc p(m_bug, QStringLiteral("QELStatus.RecReadInfo"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        m_reshow = [this, recordsRead] { RecReadInfo(recordsRead); };
        showRecord(recordsRead > 0 ? UIStrings::GetUIString(kTextRecordsRead) + QLatin1Char(' ')
                                         + QString::number(recordsRead)
                                   : QString());
    });
}

// Waits nest: a non-empty message opens one, an empty message closes one. After two openings the
// first empty call lowers the count from 2 to 1 and leaves the inner message standing; the second
// reaches 0 and restores the last plain message and the cursor. Openings count even without a
// view, so the pairs stay balanced.
void QELStatus::WaitMsg(const QString& message, int pointer)
{
    Proc p(m_bug, QStringLiteral("QELStatus.WaitMsg"));
    p.run([&] {
        StatusBarView* v = view();
        if (!message.isEmpty()) {
            ++m_waitCount;
            if (v) {
                v->setMousePointer(pointer);
                v->setPanelText(stMsgKey(), message);
                // Setting the label only schedules a paint; the direct repaint shows the message
                // before the caller goes on with work that may hold up the event loop.
                v->repaint();
                v->startBusyAnimation();
            }
            return;
        }
        --m_waitCount;
        if (m_waitCount >= 1)
            return;
        if (v) {
            v->setPanelText(stMsgKey(), m_msgText);
            v->stopBusyAnimation();
            v->setMousePointer(0);
        }
        // An empty call with no wait open takes the count to -1. Setting it back to 0 keeps the
        // next opening from being miscounted.
        m_waitCount = 0;
    });
}

// Closes all open waits one at a time. The last call runs even if none was open, so the message,
// animation and cursor are reset in every case.
void QELStatus::ClearStatus()
{
    try {
        while (m_waitCount > 0)
            WaitMsg(QString(), Hourglass);
        WaitMsg(QString(), 0);
    } catch (...) {
        qel::reportIgnoredError();
        // Clearing the status never fails its caller.
    }
}

// ---------------------------------------------------------------- IQELCallback

Variant QELStatus::CallBack(int32_t, const QString&, const QString&, const Variant&)
{
    return Variant();
}

bool QELStatus::InputBox(int32_t, const ObjectPtr&, int32_t, const QString&)
{
    return true;
}

// A message box hook, when one is set, answers in place of QELMsgBox; it isn't given the help file
// or context.
int32_t QELStatus::MsgBox(int32_t, const QString& prompt, int32_t buttons, const QString& title,
                          const QString& helpfile, int32_t context)
{
    Proc p(m_bug, QStringLiteral("QELStatus.IQELCallback_MsgBox"));
    return p.run(int32_t(answer::None), [&] {
        if (documentHooks().msgBox)
            return documentHooks().msgBox(prompt, buttons, title);
        return QELMsgBox(prompt, buttons, title, helpfile, context);
    });
}

bool QELStatus::Notify(int32_t, int32_t, const QString&, const Variant&)
{
    return true;
}

// Makes the methods callable by name with Variant arguments. The table is built once and shared,
// and its entries cast the object to QELStatus unchecked, so it may be used only with objects of
// that class.
const MemberTable* QELStatus::memberTable() const
{
    static auto self = [](Object& o) -> QELStatus& { return static_cast<QELStatus&>(o); };
    // An omitted argument becomes an empty Variant, so each entry chooses its own default in the
    // conversion.
    static auto arg = [](Args& a, std::size_t i) -> Variant {
        return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
    };
    static const MemberTable table(QStringLiteral("QELStatus"), {
        {QStringLiteral("Message"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).Message(arg(a, 0).toText(), arg(a, 1).toLongOr(0)); return Variant(); }},
        {QStringLiteral("RecInfo"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const Variant data = arg(a, 0);
             // Anything that isn't an SDObject becomes null, which empties the panel. The default
             // of -1 for the sixth argument leaves out the row bracket when no row count is given
             // either.
             self(o).RecInfo(data.isObject() ? std::dynamic_pointer_cast<SDObject>(data.toObject()) : nullptr,
                             arg(a, 1).isTrue(), arg(a, 2).isTrue(), arg(a, 3).toLongOr(0), arg(a, 4).toLongOr(0),
                             arg(a, 5).toLongOr(-1), arg(a, 6).isTrue());
             return Variant();
         }},
        {QStringLiteral("PageInfo"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).PageInfo(int16_t(arg(a, 0).toLongOr(0)), int16_t(arg(a, 1).toLongOr(0)), arg(a, 2).isTrue());
             return Variant();
         }},
        {QStringLiteral("RecReadInfo"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).RecReadInfo(arg(a, 0).toLongOr(0)); return Variant(); }},
        {QStringLiteral("WaitMsg"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // The pointer is tested here directly because leaving it out means Hourglass, not 0.
             self(o).WaitMsg(arg(a, 0).toText(), a.size() > 1 && !a[1].isMissing() ? a[1].toLongOr(0) : Hourglass);
             return Variant();
         }},
        {QStringLiteral("ClearStatus"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { self(o).ClearStatus(); return Variant(); }},
        {QStringLiteral("MsgText"), [](Object& o, Args&) -> Variant { return Variant(self(o).MsgText()); }},
        {QStringLiteral("Cast_ISCB"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(o.shared_from_this()); }},
        {QStringLiteral("CallBack"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return self(o).CallBack(arg(a, 0).toLongOr(0), arg(a, 1).toText(), arg(a, 2).toText(), arg(a, 3));
         }},
        {QStringLiteral("InputBox"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const Variant params = arg(a, 1);
             return Variant(self(o).InputBox(arg(a, 0).toLongOr(0), params.isObject() ? params.toObject() : nullptr,
                                             arg(a, 2).toLongOr(0), arg(a, 3).toText()));
         }},
        {QStringLiteral("MsgBox"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(int(self(o).MsgBox(arg(a, 0).toLongOr(0), arg(a, 1).toText(), arg(a, 2).toLongOr(0),
                                               arg(a, 3).toText(), arg(a, 4).toText(), arg(a, 5).toLongOr(0))));
         }},
        {QStringLiteral("Notify"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(self(o).Notify(arg(a, 0).toLongOr(0), arg(a, 1).toLongOr(0), arg(a, 2).toText(), arg(a, 3)));
         }},
    });
    return &table;
}

}  // namespace qel
