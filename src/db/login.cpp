#include "login.h"

#include <mysql.h>
#include <errmsg.h>

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>

#include "db_error.h"
#include "error_text.h"
#include "host_text.h"
#include "login_exchange.h"
#include "login_policy.h"
#include "socket_io.h"
#include "tls_server_name.h"

namespace login {

namespace {

QString socketError(const char* operation, int code)
{
    return QStringLiteral("Socket error on %1. WSAGetLastError return %2($%3)")
        .arg(QLatin1String(operation))
        .arg(code)
        .arg(QString::number(code, 16).toUpper());
}

QString cantConnect(const QString& host)
{
    return QStringLiteral("Can't connect to MySQL server on '%1' (10061)").arg(host);
}

// A failed TCP connect moves on to the next address; one that has not been answered within this
// time moves on too while further addresses remain (the last one waits as long as the connect takes).
constexpr int kConnectLimitWhileMoreRemainMs = 2000;

std::mutex resolverMutex;
Resolver resolver;

// The addresses to try for the host, in order: a typed address as it is; a name's IPv4 addresses
// first, so that a name reaches the server it reached when only those were used, then its IPv6 ones.
std::vector<QByteArray> addressesOf(const host_text::Target& target)
{
    if (target.kind != host_text::Kind::Name)
        return {target.host.toLatin1()};
    std::vector<QByteArray> addresses;
    {
        const std::lock_guard lock(resolverMutex);
        addresses = resolver ? resolver(target.host.toUtf8()) : socket_io::lookUp(target.host.toUtf8());
    }
    std::stable_partition(addresses.begin(), addresses.end(), [](const QByteArray& a) { return !a.contains(':'); });
    return addresses;
}

// The system error code the library put at the end of a failed socket call's message: "... (111)".
int trailingErrorCode(const char* message)
{
    const QByteArray text(message);
    const qsizetype open = text.lastIndexOf('(');
    if (!text.endsWith(')') || open < 0)
        return 0;
    bool ok = false;
    const int code = text.mid(open + 1, text.size() - open - 2).toInt(&ok);
    return ok ? code : 0;
}


// The server's text of an error sent in place of the greeting. Once TLS is asked for, the library
// wraps it in a warning that it came before TLS could vouch for it ("...: 1130 - text"); the text
// is shown as the server sent it, as it is for any server error at login.
QByteArray errorBeforeGreeting(const QByteArray& message)
{
    const qsizetype at = message.indexOf(kUnverifiedError);
    if (at < 0)
        return message;
    const qsizetype text = message.indexOf(" - ", at + qsizetype(sizeof kUnverifiedError) - 1);
    return text < 0 ? message : message.mid(text + 3);
}

QString failure(MYSQL* mysql, const Exchange& exchange, const QString& host)
{
    const unsigned code = mysql_errno(mysql);
    if (exchange.timedOut())
        return error_text::lostConnection() + QStringLiteral("\r\n") + socketError("read", socket_io::timedOutCode());
    if (const auto refusal = login_policy::takeRefusal(); refusal != login_policy::Refusal::None)
        return login_policy::message(refusal);
    // The library's own text for this names the greeting's method, not the one refused.
    if (code == CR_PLUGIN_NOT_ALLOWED)
        return login_policy::message(login_policy::Refusal::UnknownMethod);
    if (exchange.refusedAtGreeting())
        return QStringLiteral("\r\n") + QString::fromUtf8(errorBeforeGreeting(mysql_error(mysql)));
    if (code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_IPSOCK_ERROR) {
        QString message = cantConnect(host);
        if (const int systemError = trailingErrorCode(mysql_error(mysql)))
            message += QStringLiteral("\r\n") + socketError("connect", systemError);
        return message;
    }
    return error_text::fromLibrary(code, mysql_sqlstate(mysql), mysql_error(mysql), true);
}

QString hostOrLocalhost(const QString& host) { return host.isEmpty() ? QStringLiteral("localhost") : host; }

// The name as DNS knows it, for TLS: international names in their ASCII form, no root dot; none
// for an address.
QByteArray announcedName(const host_text::Target& target)
{
    if (target.kind != host_text::Kind::Name)
        return {};
    QByteArray name = QUrl::toAce(target.host);
    if (name.endsWith('.'))
        name.chop(1);
    return name;
}

MYSQL* newHandle()
{
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw std::bad_alloc();
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    const unsigned localFiles = 0;
    const my_bool secureAuth = 0; // old pre-4.1 password accounts may log in
    mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(mysql, MYSQL_SECURE_AUTH, &secureAuth);
    // A server must not be able to ask for the user's files.
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &localFiles);
    login_policy::apply(mysql);
    return mysql;
}

} // namespace

void setResolver(Resolver replacement)
{
    const std::lock_guard lock(resolverMutex);
    resolver = std::move(replacement);
}

QByteArray serverName(const QString& host) { return announcedName(host_text::parse(hostOrLocalhost(host))); }

MYSQL* open(const Account& account)
{
    const QString host = hostOrLocalhost(account.host);
    const host_text::Target target = host_text::parse(host);
    const std::vector<QByteArray> addresses = addressesOf(target);
    if (addresses.empty())
        throw EDatabaseError(cantConnect(host));
    const unsigned port = target.port.value_or(account.port);
    const tls_server_name::Scope announced(account.serverName.value_or(announcedName(target)));

    for (std::size_t i = 0;; ++i) {
        const bool last = i + 1 == addresses.size();
        MYSQL* mysql = newHandle();
        login_policy::takeRefusal(); // nothing left from an earlier login
        Exchange exchange(mysql, last ? -1 : kConnectLimitWhileMoreRemainMs);
        if (exchange.run(addresses[i], port, account))
            return mysql;
        // Only a connect that never reached a server moves on: anything a server said ends it.
        if (last || !exchange.connectFailed()) {
            const QString message = failure(mysql, exchange, host);
            mysql_close(mysql);
            throw EDatabaseError(message);
        }
        mysql_close(mysql);
    }
}

} // namespace login
