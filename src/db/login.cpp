#include "login.h"

#include <mysql.h>
#include <errmsg.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>

#include "db_error.h"
#include "error_text.h"
#include "login_policy.h"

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

// The IPv4 address to connect to, in dotted form; empty when the name cannot be looked up.
QByteArray resolve(const QString& host)
{
    const QByteArray name = host.toUtf8();
    in_addr address;
    if (inet_pton(AF_INET, name.constData(), &address) == 1)
        return name;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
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

// Waits until the socket is ready for `events`; returns the events that occurred, 0 when the
// limit ran out. limitMs < 0 waits without limit.
short awaitSocket(int fd, short events, int limitMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
    for (;;) {
        int timeout = -1;
        if (limitMs >= 0)
            timeout = int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  deadline - Clock::now()).count()));
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, timeout);
        if (ready > 0)
            return p.revents;
        if (ready == 0)
            return 0;
        if (errno != EINTR)
            return POLLERR;
    }
}

// Drives the library's non-blocking login with waits of the program's own: the TCP connect
// without limit, every wait after it limited to 15 seconds.
class Exchange {
public:
    explicit Exchange(MYSQL* mysql) : mysql_(mysql) {}

    bool run(const QByteArray& address, const Account& account)
    {
        MYSQL* connected = nullptr;
        int wait = mysql_real_connect_start(&connected, mysql_, address.constData(), account.user.constData(),
            account.password.constData(), account.database.constData(), account.port, nullptr,
            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS);
        while (wait != 0)
            wait = mysql_real_connect_cont(&connected, mysql_, await(wait));
        return connected != nullptr;
    }

    bool timedOut() const { return timedOut_; }
    // Whether the server answered the connect with an error packet instead of its greeting:
    // such an error carries no SQLSTATE, though the library reports one.
    bool refusedAtGreeting() const { return refusedAtGreeting_; }

private:
    int await(int wait)
    {
        const int fd = mysql_get_socket(mysql_);
        if (!tcpConnected_ && (wait & MYSQL_WAIT_WRITE)) {
            tcpConnected_ = true;
            // When the connect failed, the library reads why from the socket.
            if (!(awaitSocket(fd, POLLOUT, -1) & (POLLERR | POLLHUP)))
                receive(fd, POLLIN); // the server's first packet, looked at before the library takes it
            return MYSQL_WAIT_WRITE;
        }
        tcpConnected_ = true;
        const short wanted = short((wait & MYSQL_WAIT_READ ? POLLIN : 0) | (wait & MYSQL_WAIT_WRITE ? POLLOUT : 0)
                                   | (wait & MYSQL_WAIT_EXCEPT ? POLLPRI : 0));
        receive(fd, wanted);
        // Ready, failed or given up: the library finds out which by trying.
        return wait & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    }

    // Waits within the login's limit; when it runs out, shuts the socket so that the library's
    // next read fails at once.
    void receive(int fd, short events)
    {
        const short occurred = awaitSocket(fd, events, kLoginReceiveLimitMs);
        if (occurred == 0) {
            timedOut_ = true;
            shutdown(fd, SHUT_RDWR);
            return;
        }
        // Peeking at a socket with an error pending would consume the error.
        if (!greetingSeen_ && (occurred & POLLIN) && !(occurred & POLLERR)) {
            greetingSeen_ = true;
            unsigned char head[5];
            refusedAtGreeting_ = recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT) == ssize_t(sizeof head)
                && head[4] == 0xFF;
        }
    }

    MYSQL* mysql_;
    bool tcpConnected_ = false;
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
        return error_text::lostConnection() + QStringLiteral("\r\n") + socketError("read", ETIMEDOUT);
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

} // namespace

MYSQL* open(const Account& account)
{
    const QString host = account.host.isEmpty() ? QStringLiteral("localhost") : account.host;
    const QByteArray address = resolve(host);
    if (address.isEmpty())
        throw EDatabaseError(cantConnect(host));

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

    login_policy::takeRefusal(); // nothing left from an earlier login
    Exchange exchange(mysql);
    if (!exchange.run(address, account)) {
        const QString message = failure(mysql, exchange, host);
        mysql_close(mysql);
        throw EDatabaseError(message);
    }
    return mysql;
}

} // namespace login
