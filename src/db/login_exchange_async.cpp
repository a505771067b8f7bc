#include "login_exchange.h"

#include <sys/socket.h>

#include "socket_io.h"

namespace login {

Exchange::Exchange(MYSQL* mysql, int connectLimitMs) : mysql_(mysql), connectLimitMs_(connectLimitMs)
{
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
}

Exchange::~Exchange() = default;

bool Exchange::run(const QByteArray& address, unsigned port, const Account& account)
{
    MYSQL* connected = nullptr;
    int wait = mysql_real_connect_start(&connected, mysql_, address.constData(), account.user.constData(),
        account.password.constData(), account.database.constData(), port, nullptr,
        CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS);
    while (wait != 0)
        wait = mysql_real_connect_cont(&connected, mysql_, await(wait));
    return connected != nullptr;
}

int Exchange::await(int wait)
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
void Exchange::receive(my_socket socket, short events)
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
        refusedAtGreeting_ = recv(socket, head, sizeof head, MSG_PEEK | MSG_DONTWAIT) == ssize_t(sizeof head)
            && head[4] == 0xFF;
    }
}

} // namespace login
