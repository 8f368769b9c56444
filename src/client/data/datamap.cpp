/*
 * Keeps the logged-on servers in a vector, where server number n sits at position n - 1, and
 * reaches data objects, translations and captions through them. Scripts come in through the member
 * table, which turns loose argument lists into typed calls on the same methods that C++ callers
 * use directly. setServers has to run before a number leads to a server; until then Server answers
 * null and Translate gives its text back.
 */
#include "client/data/datamap.h"

#include "client/data/sessions.h"

namespace qel {

// --- the map ---------------------------------------------------------------------------------------

std::shared_ptr<QELDataMap> QELDataMap::shared()
{
    // The static holds its own reference, so the plain reference from instance() stays valid
    // whoever lets go of a shared one.
    static std::shared_ptr<QELDataMap> map = std::make_shared<QELDataMap>();
    return map;
}

QELDataMap& QELDataMap::instance()
{
    return *shared();
}

QELDataMap::QELDataMap()
{
    m_bug.Register(QStringLiteral("QELDataMap"));
}

QELDataMap::~QELDataMap() = default;

SDObjectPtr QELDataMap::Create(const QString& objectType, int16_t serverID)
{
    Proc p(m_bug, QStringLiteral("QELDataMap.Create"));
    return p.run(SDObjectPtr(), [&] {
        SDObjectPtr o = SDObject::create();
        // An unknown server number does not stop the creation: Init is then given a null server
        // together with the number.
        o->Init(objectType, Server(serverID), serverID);
        return o;
    });
}

Variant QELDataMap::Translate(const QString& text, int fromLanguage, int toLanguage, int16_t serverID)
{
    Proc p(m_bug, QStringLiteral("QELDataMap.Translate"));
    return p.run(Variant(text), [&] {
        ds::ServerPtr server = Server(serverID);
        if (!server || !server->session())
            return Variant(text);
        return Variant(translateIdentifier(*server, text, fromLanguage, toLanguage));
    });
}

QString QELDataMap::fieldPathCaption(const QString& path, int16_t serverID) const
{
    return captions::fieldPathCaption(path, captions::dictionaryOf(Server(serverID)));
}

void QELDataMap::setServers(const std::vector<ds::ServerPtr>& servers)
{
    Proc p(m_bug, QStringLiteral("QELDataMap.Servers"));
    p.run([&] {
        Cleanup();
        // Only the servers are replaced here. The names stay as they are until setSrvName or clear
        // changes them.
        m_servers = servers;
        Sessions::releaseAtExit();
    });
}

ds::ServerPtr QELDataMap::Server(int16_t serverID) const
{
    // The test for numbers below 1 comes first because a negative one would become a huge size_t.
    // With two servers, 1 and 2 are answered, 0 and 3 give null.
    if (serverID < 1 || std::size_t(serverID) > m_servers.size())
        return nullptr;
    return m_servers[std::size_t(serverID - 1)];
}

void QELDataMap::clear()
{
    m_servers.clear();
    m_names.clear();
}

const MemberTable* QELDataMap::memberTable() const
{
    // The cast is unchecked. It holds because this table is handed out only by this class's own
    // memberTable.
    static auto self = [](Object& o) -> QELDataMap& { return static_cast<QELDataMap&>(o); };
    // Scripts may pass fewer arguments than the method takes; a missing one reads as an empty
    // Variant.
    static auto arg = [](Args& a, std::size_t i) -> Variant { return i < a.size() ? a[i] : Variant(); };
    static const MemberTable table(QStringLiteral("QELDataMap"), {
        {QStringLiteral("Create"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(std::static_pointer_cast<Object>(
                 self(o).Create(arg(a, 0).toText(), int16_t(arg(a, 1).toLongOr(0)))));
         }},
        {QStringLiteral("Destroy"), nullptr, nullptr, [](Object& o, Args&) -> Variant { self(o).Destroy(); return Variant(); }},
        {QStringLiteral("Translate"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return self(o).Translate(arg(a, 0).toText(), arg(a, 1).toLongOr(2), arg(a, 2).toLongOr(2),
                                      int16_t(arg(a, 3).toLongOr(1)));
         }},
        {QStringLiteral("Server"),
         [](Object& o, Args& a) -> Variant {
             return Variant(std::static_pointer_cast<Object>(self(o).Server(int16_t(arg(a, 0).toLongOr(0)))));
         }},
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).Count())); }},
        {QStringLiteral("SrvName"),
         [](Object& o, Args& a) -> Variant {
             const QStringList& n = self(o).SrvName();
             // With an index the answer is one name counted from 1, and an index outside the list
             // gives an empty Variant instead of an error. Without one the whole list is returned
             // as an array.
             if (!a.empty() && !a[0].isMissing()) {
                 const int i = a[0].toLong();
                 return i >= 1 && i <= n.size() ? Variant(n[i - 1]) : Variant();
             }
             std::vector<Variant> items;
             for (const QString& s : n)
                 items.emplace_back(s);
             return Variant(VariantArray::fromList(std::move(items), 1));
         }},
        {QStringLiteral("Cleanup"), nullptr, nullptr, [](Object& o, Args&) -> Variant { self(o).Cleanup(); return Variant(); }},
    });
    return &table;
}

}  // namespace qel
