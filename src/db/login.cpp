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
#include "login_policy.h"
#include "socket_io.h"
#include "tls_server_name.h"

namespace login {

namespace {

// Every receive of the login may wait this long; the TCP connect before it and the statements
// after it wait as long as they take.
constexpr int kLoginReceiveLimitMs = 15000;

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

// Drives the library's non-blocking login with waits of the program's own: the TCP connect
// without limit, every wait after it limited to 15 seconds.
class Exchange {
public:
    // connectLimitMs < 0: the TCP connect waits as long as it takes.
    Exchange(MYSQL* mysql, int connectLimitMs) : mysql_(mysql), connectLimitMs_(connectLimitMs) {}

    bool run(const QByteArray& address, unsigned port, const Account& account)
    {
        MYSQL* connected = nullptr;
        int wait = mysql_real_connect_start(&connected, mysql_, address.constData(), account.user.constData(),
            account.password.constData(), account.database.constData(), port, nullptr,
            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS);
        while (wait != 0)
            wait = mysql_real_connect_cont(&connected, mysql_, await(wait));
        return connected != nullptr;
    }

    bool timedOut() const { return timedOut_; }
    // Whether the attempt failed before a TCP connection was made: refused, unreachable, or not
    // answered within the connect limit.
    bool connectFailed() const
    {
        const unsigned code = mysql_errno(mysql_);
        return !connected_ && (code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_IPSOCK_ERROR);
    }
    // Whether the server answered the connect with an error packet instead of its greeting:
    // such an error carries no SQLSTATE, though the library reports one.
    bool refusedAtGreeting() const { return refusedAtGreeting_; }

private:
    int await(int wait)
    {
        const my_socket socket = mysql_get_socket(mysql_);
        if (!connectAwaited_ && (wait & MYSQL_WAIT_WRITE)) {
            connectAwaited_ = true;
            const short occurred = socket_io::await(socket, socket_io::kWritable, connectLimitMs_);
            if (occurred == 0)
                return MYSQL_WAIT_TIMEOUT;
            // When the connect failed, the library reads why from the socket.
            if (!(occurred & socket_io::kFailed)) {
                connected_ = true;
                receive(socket, socket_io::kReadable); // the server's first packet, looked at before the library takes it
            }
            return MYSQL_WAIT_WRITE;
        }
        // Any other wait comes after the connect.
        connectAwaited_ = connected_ = true;
        const short wanted = short((wait & MYSQL_WAIT_READ ? socket_io::kReadable : 0)
                                   | (wait & MYSQL_WAIT_WRITE ? socket_io::kWritable : 0)
                                   | (wait & MYSQL_WAIT_EXCEPT ? socket_io::kUrgent : 0));
        receive(socket, wanted);
        // Ready, failed or given up: the library finds out which by trying.
        return wait & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    }

    // Waits within the login's limit; when it runs out, shuts the socket so that the library's
    // next read fails at once.
    void receive(my_socket socket, short events)
    {
        const short occurred = socket_io::await(socket, events, kLoginReceiveLimitMs);
        if (occurred == 0) {
            timedOut_ = true;
            socket_io::shutDown(socket);
            return;
        }
        // Peeking at a socket with an error pending would consume the error.
        if (!greetingSeen_ && (occurred & socket_io::kReadable) && !(occurred & socket_io::kFailed)) {
            greetingSeen_ = true;
            unsigned char head[5];
            refusedAtGreeting_ = socket_io::peek(socket, head, sizeof head) && head[4] == 0xFF;
        }
    }

    MYSQL* mysql_;
    const int connectLimitMs_;
    bool connectAwaited_ = false;
    bool connected_ = false;
    bool greetingSeen_ = false;
    bool refusedAtGreeting_ = false;
    bool timedOut_ = false;
};

// The server's text of an error sent in place of the greeting. Once TLS is asked for, the library
// wraps it in a warning that it came before TLS could vouch for it ("...: 1130 - text"); the text
// is shown as the server sent it, as it is for any server error at login.
QByteArray errorBeforeGreeting(const QByteArray& message)
{
    static const QByteArray wrapped = "The authenticity of the following error cannot be verified: ";
    const qsizetype at = message.indexOf(wrapped);
    if (at < 0)
        return message;
    const qsizetype text = message.indexOf(" - ", at + wrapped.size());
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
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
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
