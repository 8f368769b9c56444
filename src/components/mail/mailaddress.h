// E-mail addresses as users type them: "a@b.ee", "Name <a@b.ee>",
// "\"Doe, John\" <j@d.ee>", lists separated by ";" or "," (or line breaks).
// One rule for everything that takes addresses: the mail dialog's checks and
// the sender read lists with parseAddressList.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace qel::mail {

struct MailAddress {
    QString name;     // display name, may be empty
    QString address;  // local@domain; an international domain as the user wrote it

    bool operator==(const MailAddress&) const = default;
};

enum class AddressProblem {
    None,
    Empty,    // the list holds no address at all
    Invalid,  // a part of the list is not an address (AddressList::offending)
};

struct AddressList {
    QList<MailAddress> addresses;
    AddressProblem problem = AddressProblem::None;
    QString offending;  // the first part that is not an address, as typed

    bool ok() const { return problem == AddressProblem::None; }
};

// Whether the text is one bare address: a local part of the characters an
// unquoted address may hold (no leading, trailing or double dot, at most 64),
// "@", a domain of at least two labels (letters, digits, "-" not at a
// label's ends, at most 63 each; the last not all digits), at most 254 in all.
bool isValidAddress(const QString& address);

// Reads a list. Parts are separated by ";", "," or a line break outside a
// quoted name and outside "<...>"; blank parts are skipped. A part is a bare
// address (one trailing "." dropped, as at the end of a sentence) or a
// display name, plain or in double quotes, followed by the address in angle
// brackets. The first part that is not an address makes the list Invalid;
// a list without any address is Empty.
AddressList parseAddressList(const QString& text);

// The domain in the form that goes on the wire (ASCII, international names as
// "xn--..."): an empty text when the domain cannot be converted.
QString wireAddress(const QString& address);

}  // namespace qel::mail
