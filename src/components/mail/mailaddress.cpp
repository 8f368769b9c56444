/*
 * Turns typed text into checked addresses and prepares one address for sending. parseAddressList
 * cuts the text into raw parts, skips the blank ones and has each remaining part read as a bare
 * address or as a name with an address in angle brackets; both forms end in the same
 * isValidAddress test. wireAddress is a separate later step that converts the domain alone and
 * does not repeat that test. No state is kept between calls.
 */
#include "components/mail/mailaddress.h"

#include <QtCore/QUrl>

namespace qel::mail {

namespace {

bool isAtext(QChar c)
{
    // Must come first: isLetterOrNumber below also accepts letters outside ASCII.
    if (c.unicode() >= 128)
        return false;
    if (c.isLetterOrNumber())
        return true;
    static const QString specials = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
    return specials.contains(c);
}

bool validLocalPart(const QString& local)
{
    if (local.isEmpty() || local.size() > 64 || local.startsWith(u'.') || local.endsWith(u'.')
        || local.contains(QStringLiteral("..")))
        return false;
    for (QChar c : local)
        if (c != u'.' && !isAtext(c))
            return false;
    return true;
}

bool validDomain(const QString& domain)
{
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (QChar c : label)
            if (!c.isLetterOrNumber() && c != u'-')
                return false;
    }
    bool allDigits = true;
    for (QChar c : labels.last())
        allDigits = allDigits && c.isDigit();
    if (allDigits)
        return false;
    // Letters of any script pass the loop, so the conversion decides whether the name has an ASCII
    // form.
    return !QUrl::toAce(domain).isEmpty();
}

// Splits at separators outside quotes and angle brackets.
QStringList splitList(const QString& text)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    bool angle = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Quotes and backslashes stay in the part for readName to decode. An escaped character is
        // copied together with its backslash, so \" does not end the quoted stretch.
        if (quoted) {
            current += c;
            if (c == u'\\' && i + 1 < text.size())
                current += text.at(++i);
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"' && !angle)
            quoted = true;
        else if (c == u'<')
            angle = true;
        else if (c == u'>')
            angle = false;
        else if (!angle && (c == u';' || c == u',' || c == u'\n' || c == u'\r')) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part has no separator after it. It is added even when empty, which parseAddressList
    // skips.
    parts << current;
    return parts;
}

bool hasControl(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// A display name: plain, or quoted with \" and \\ inside.
bool readName(QString text, QString* name)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) {
        QString out;
        for (qsizetype i = 1; i + 1 < text.size(); ++i) {
            QChar c = text.at(i);
            // The bound leaves the closing quote out of reach, so a backslash right before it is
            // kept as an ordinary character.
            if (c == u'\\' && i + 2 < text.size())
                c = text.at(++i);
            else if (c == u'"')
                return false;
            out += c;
        }
        text = out;
    } else if (text.contains(u'"')) {
        return false;
    }
    // Tested after unescaping, because splitList lets line breaks through inside quotes.
    if (hasControl(text) || text.contains(u'<') || text.contains(u'>'))
        return false;
    *name = text.trimmed();
    return true;
}

bool readPart(const QString& part, MailAddress* out)
{
    // With the last "<" taken, an earlier one falls into the name, where readName refuses it.
    const qsizetype open = part.lastIndexOf(u'<');
    if (open < 0) {
        QString address = part;
        if (address.endsWith(u'.'))
            address.chop(1);
        if (!isValidAddress(address))
            return false;
        *out = MailAddress{QString(), address};
        return true;
    }
    if (!part.endsWith(u'>'))
        return false;
    const QString address = part.mid(open + 1, part.size() - open - 2).trimmed();
    QString name;
    if (!isValidAddress(address) || !readName(part.left(open), &name))
        return false;
    *out = MailAddress{name, address};
    return true;
}

}  // namespace

bool isValidAddress(const QString& address)
{
    if (address.size() > 254)
        return false;
    const qsizetype at = address.indexOf(u'@');
    if (at < 0 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    return validLocalPart(address.left(at)) && validDomain(address.mid(at + 1));
}

AddressList parseAddressList(const QString& text)
{
    AddressList list;
    for (const QString& raw : splitList(text)) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        MailAddress address;
        if (!readPart(part, &address)) {
            // Addresses already read are dropped, so a failed list never holds a partial result.
            list.addresses.clear();
            list.problem = AddressProblem::Invalid;
            list.offending = part;
            return list;
        }
        list.addresses << address;
    }
    if (list.addresses.isEmpty())
        list.problem = AddressProblem::Empty;
    return list;
}

QString wireAddress(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    if (at < 0)
        return {};
    const QByteArray domain = QUrl::toAce(address.mid(at + 1));
    if (domain.isEmpty())
        return {};
    return address.left(at) + u'@' + QString::fromLatin1(domain);
}

}  // namespace qel::mail
