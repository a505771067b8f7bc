#pragma once

#include <mysql.h>

#include <QByteArray>

#include <memory>

#include "login.h"

namespace login {

// Every receive of the login may wait this long; the TCP connect before it and the statements
// after it wait as long as they take.
inline constexpr int kLoginReceiveLimitMs = 15000;

// How the library begins an error that came before TLS could vouch for it ("...: 1130 - text").
inline constexpr char kUnverifiedError[] = "The authenticity of the following error cannot be verified: ";

// One attempt to log in at one address, with limits of the program's own: the TCP connect as long
// as connectLimitMs (< 0: as long as it takes), every receive after it 15 seconds.
//
// Where the library's non-blocking calls carry TLS (OpenSSL), the program does every wait itself
// and looks at the server's first packet before the library takes it. With Schannel those calls
// skip TLS altogether, so on Windows the login runs in the library's blocking calls: the program
// waits for the connect, and watches the receives from beside them.
class Exchange {
public:
    Exchange(MYSQL* mysql, int connectLimitMs);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    bool run(const QByteArray& address, unsigned port, const Account& account);

    bool timedOut() const { return timedOut_; }
    // Whether the attempt failed before a TCP connection was made: refused, unreachable, or not
    // answered within the connect limit.
    bool connectFailed() const;
    // Whether the server answered the connect with an error packet instead of its greeting:
    // such an error carries no SQLSTATE, though the library reports one.
    bool refusedAtGreeting() const { return refusedAtGreeting_; }

private:
#ifdef _WIN32
    static int awaitConnect(my_socket socket, my_bool isRead, int timeoutMs);
    class ReceiveWatch;
    std::unique_ptr<ReceiveWatch> watch_;
#else
    int await(int wait);
    void receive(my_socket socket, short events);
    bool connectAwaited_ = false;
    bool greetingSeen_ = false;
#endif

    MYSQL* mysql_;
    const int connectLimitMs_;
    bool connected_ = false;
    bool refusedAtGreeting_ = false;
    bool timedOut_ = false;
};

} // namespace login
