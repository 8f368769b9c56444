/*
 * Keeps options of the logged-on user by two routes. The tool-tip setting goes through the
 * session's connection and is remembered in m_toolTipsState. read() and write() load the user's
 * QELUserOption rows afresh on each call through userOptionRow(), which leaves the row found as
 * the current one for the field access that follows. Without a session nothing is stored.
 */
#include "client/document/useroptions.h"

#include "client/data/datamap.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "shared/textutil.h"

namespace qel {

namespace {

// The name of the per-form tool-tip setting: form id "_" shortcut id.
QString toolTipsName(const FormInfoPtr& f)
{
    // FormID 12 and SCID 7 give "12_7"; without form info the name is "0_0".
    return QString::number(f ? f->FormID() : 0) + QLatin1Char('_') + QString::number(f ? f->SCID() : 0);
}

}  // namespace
namespace {

// The user's QELUserOption rows, positioned on the row of category and name
// (by category alone when the name is empty); nullptr without a session.
SDObjectPtr userOptionRow(QELDocObject& d, const QString& category, const QString& name, bool* found)
{
    *found = false;
    const DataGlobalsPtr session = d.GData();
    const int16_t server = d.DataOB() ? d.DataOB()->serverID() : d.serverID();
    if (!session)
        return nullptr;
    SDObjectPtr options = QELDataMap::instance().Create(QStringLiteral("QELUserOption"), server);
    if (!options)
        return nullptr;
    // Only this user's rows are loaded, so the criteria below need no user condition.
    options->Load(QString(), QStringLiteral("IDQELUser = ") + QString::number(session->UserID()), true);
    QString criteria = QStringLiteral("Category = ") + text::SQLQuote(category);
    if (!name.isEmpty())
        criteria += QStringLiteral(" And  Name = ") + text::SQLQuote(name);
    const ds::CachePtr rows = options->Data();
    *found = rows && rows->RecordCount() > 0 && rows->Find(criteria, 0);
    // Returned even when no row matched, so that write() can add one to it; found tells the two
    // cases apart.
    return options;
}

}  // namespace
UserOptions::UserOptions(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

bool UserOptions::showToolTips()
{
    try {
        if (m_toolTipsState == 0) {
            const DataGlobalsPtr session = m_doc.GData();
            if (const auto connection = session ? session->QELConnect() : nullptr)
                m_toolTipsState = connection
                                      ->ReadOption(session->UserID(), QStringLiteral("ShowToolTips"),
                                                   toolTipsName(m_doc.FInfo()), Variant(0))
                                      .toLongOr(0);
        }
        // A missing option reads as 0, which still means not read: the answer is false and the
        // next call asks the connection again.
        return m_toolTipsState == 1;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

void UserOptions::setShowToolTips(bool on)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.bShowToolTips"));
    p.run([&] {
        // Off is -1, so a stored off differs from an option never written. The first call on an
        // unread state passes the test below and writes.
        const int state = on ? 1 : -1;
        if (state == m_toolTipsState)
            return;
        // Set before the write, so the choice holds for this object even when there is no
        // connection to store it.
        m_toolTipsState = state;
        const DataGlobalsPtr session = m_doc.GData();
        if (const auto connection = session ? session->QELConnect() : nullptr)
            connection->WriteOption(session->UserID(), QStringLiteral("ShowToolTips"), toolTipsName(m_doc.FInfo()),
                                    Variant(state));
    });
}

// --- the per-user option store ---------------------------------------------------------------------------
QString UserOptions::read(const QString& category, const QString& name)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ReadUserOption"));
    return p.run(QString(), [&]() -> QString {
        if (category.isEmpty())
            return QString();
        bool found = false;
        SDObjectPtr options = userOptionRow(m_doc, category, name, &found);
        // Found is true only after the object was created and its rows searched, so options needs
        // no null test here.
        return found ? options->Field(QStringLiteral("OptValue")).toText() : QString();
    });
}

void UserOptions::write(const QString& category, const QString& name, const Variant& value)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.WriteUserOption"));
    p.run([&] {
        if (category.isEmpty())
            return;
        bool found = false;
        SDObjectPtr options = userOptionRow(m_doc, category, name, &found);
        // This also covers a missing session, which is why session is used below without a test.
        if (!options)
            return;
        const DataGlobalsPtr session = m_doc.GData();
        if (!found)
            options->AddNew();
        options->setField(QStringLiteral("Category"), Variant(category));
        options->setField(QStringLiteral("Name"), Variant(name));
        // The value is stored as text and read() returns text, so a caller converts it back
        // itself.
        options->setField(QStringLiteral("OptValue"), Variant(value.toText()));
        options->setField(QStringLiteral("IDQELUser"), Variant(int(session->UserID())));
        options->Update();
    });
}

}  // namespace qel
