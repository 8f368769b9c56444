/*
 * Supplies a server login at the moment the data server asks for one in the middle of its work.
 * Scope swaps a LoginCallback into the connection's Callback property; its InputBox calls ask,
 * which turns to the asker set or, without one, to askInWindow, and the answer travels back in the
 * parameter object. The asker is a single value for the whole process, so setAsker changes it for
 * each Scope alive.
 */
#include "admin/database/server_login.h"

#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"
#include "platform/object.h"
#include "shared/uiglobal.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin::serverlogin {

namespace {

// Built on first use, so setAsker may run at any time, also during static initialisation. An empty
// function here is what makes ask open the window.
Asker& currentAsker()
{
    static Asker asker;
    return asker;
}

// The connection's callback: InputBox(0, params, 1, title) fills in Login
// and Password and answers True for OK.
class LoginCallback : public Object {
public:
    explicit LoginCallback(QString reason) : m_reason(std::move(reason)) {}
    QString typeName() const override { return QStringLiteral("IQELCallback"); }

protected:
    const MemberTable* memberTable() const override
    {
        // One table serves all callbacks, so the lambda captures nothing and reaches the reason of
        // its own object through self.
        static const MemberTable table(QStringLiteral("IQELCallback"), {
            {QStringLiteral("InputBox"), nullptr, nullptr,
             [](Object& self, Args& a) -> Variant {
                 // With fewer than two arguments, or a second one of another type, there is
                 // nowhere to put the answer, and the question is answered False.
                 auto bag = a.size() > 1 ? objectAs<ds::IQELParamsImpl>(a.at(1)) : nullptr;
                 if (!bag)
                     return Variant(false);
                 const QString database = bag->text(QStringLiteral("Database"));
                 const std::optional<Login> login = ask(database, static_cast<LoginCallback&>(self).m_reason);
                 // A cancelled question leaves Login and Password in the bag untouched.
                 if (!login)
                     return Variant(false);
                 bag->setItem(QStringLiteral("Login"), Variant(login->name));
                 bag->setItem(QStringLiteral("Password"), Variant(login->password));
                 return Variant(true);
             }},
        });
        return &table;
    }

private:
    QString m_reason;
};

}  // namespace

Asker setAsker(Asker asker)
{
    // A moved-from std::function holds no defined value, so the assignment must follow at once.
    // The asker returned lets the caller put it back.
    Asker before = std::move(currentAsker());
    currentAsker() = std::move(asker);
    return before;
}

std::optional<Login> ask(const QString& database, const QString& reason)
{
    // Settled before the choice, so that an asker and the window get the same finished text.
    const QString why = reason.isEmpty() ? adminText(admintext::ServerLoginReason, {database}) : reason;
    return currentAsker() ? currentAsker()(database, why) : askInWindow(database, nullptr, why);
}

ServerLoginDialog::ServerLoginDialog(const QString& database, QWidget* parent, const QString& reason) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmServerLogin"));
    setWindowTitle(adminText(admintext::ServerLoginTitle));
    auto* layout = new QVBoxLayout(this);
    auto* why = new QLabel(reason.isEmpty() ? adminText(admintext::ServerLoginReason, {database}) : reason, this);
    why->setWordWrap(true);
    layout->addWidget(why);
    auto* form = new QFormLayout;
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("txtLogin"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(adminText(admintext::ServerLoginBox), m_login);
    form->addRow(adminText(admintext::Password), m_password);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(adminText(admintext::BoxOK));
    buttons->button(QDialogButtonBox::Cancel)->setText(adminText(admintext::BoxCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The wrapped reason as tall as it needs at that width.
    resize(460, std::max(sizeHint().height(), heightForWidth(460)));
}

std::optional<Login> askInWindow(const QString& database, QWidget* parent, const QString& reason)
{
    // Tested before the dialog exists, since exec would wait for a user who is not there.
    if (UIGlobal::silentMode())
        return std::nullopt;
    ServerLoginDialog dialog(database, parent, reason);
    // OK with a blank login counts as a cancel. The login loses its outer spaces ("  admin " gives
    // "admin"); the password is passed on exactly as typed, as spaces may belong to it.
    if (dialog.exec() != QDialog::Accepted || dialog.loginBox()->text().trimmed().isEmpty())
        return std::nullopt;
    return Login{dialog.loginBox()->text().trimmed(), dialog.passwordBox()->text()};
}

Scope::Scope(const ds::ServerPtr& server, const QString& reason) : m_server(server)
{
    const auto c = m_server ? m_server->Connection() : nullptr;
    if (!c)
        return;
    // Read before the new callback is set, or the destructor would put back our own.
    m_before = c->GetProp(ds::connprop::Callback);
    c->SetProp(ds::connprop::Callback, Variant(ObjectPtr(std::make_shared<LoginCallback>(reason))));
}

Scope::~Scope()
{
    // An Error leaving a destructor would end the program, so it is only reported. Nested scopes
    // must end in reverse order, as locals do, for the first callback to return.
    try {
        if (const auto c = m_server ? m_server->Connection() : nullptr)
            c->SetProp(ds::connprop::Callback, m_before);
    } catch (const Error&) {
        qel::reportIgnoredError();
    }
}

}  // namespace qel::admin::serverlogin
