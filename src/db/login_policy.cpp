#include "login_policy.h"

#include <mysql.h>

#include <QByteArray>
#include <utility>

#include "auth/own_plugins.h"

namespace login_policy {

namespace {

thread_local Refusal lastRefusal = Refusal::None;

// Challenge-response methods: a server (or anyone in between) learns only an answer to its own
// challenge. parsec is named for libraries that have it; one without it reports that it cannot
// load it.
constexpr const char* kScrambles = "mysql_native_password,mysql_old_password,client_ed25519,parsec";

QByteArray allowedMethods(MYSQL* mysql)
{
    QByteArray allowed = kScrambles;
    // The library's own plugins of these names would send the password where a stranger can read
    // it; they are allowed only when this program's own stand-ins took their place.
    for (const char* name : auth::registerOwnPlugins(mysql))
        allowed += QByteArray(",") + name;
    return allowed;
}

} // namespace

void apply(MYSQL* mysql)
{
    static const QByteArray allowed = allowedMethods(mysql);
    mysql_options(mysql, MARIADB_OPT_RESTRICTED_AUTH, allowed.constData());
    // Asks for TLS; a server that does not offer it is still logged in to in plain (with this
    // library, "enforce" without verification or a fingerprint falls back to plain). The
    // certificate is not verified: there is no place to name a CA, and a self-hosted server's
    // certificate is usually self-signed.
    const my_bool on = 1, off = 0;
    mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &off);
}

void refuse(Refusal refusal) { lastRefusal = refusal; }

Refusal takeRefusal() { return std::exchange(lastRefusal, Refusal::None); }

QString message(Refusal refusal)
{
    const QString otherAccount = QStringLiteral("it was not sent. Use an account with another login method.");
    switch (refusal) {
    case Refusal::PasswordOverPlainConnection:
        return QStringLiteral("The server asked for the password itself over an unencrypted connection; it was not "
                              "sent. Connect to a server that offers TLS, or use an account with another login method.");
    case Refusal::ClearText:
        return QStringLiteral("The server asked for the password in clear text (mysql_clear_password); ") + otherAccount;
    case Refusal::Dialog:
        return QStringLiteral("The server asked for the password as typed, through a dialog; ") + otherAccount;
    case Refusal::ServerKey:
        return QStringLiteral("The server asked for the password encrypted with a key of its own choosing "
                              "(sha256_password); ") + otherAccount;
    case Refusal::UnknownMethod:
        return QStringLiteral("The server asked for a login method this program does not use; the password was not "
                              "sent. Use an account with another login method.");
    case Refusal::None:
        break;
    }
    return {};
}

} // namespace login_policy
