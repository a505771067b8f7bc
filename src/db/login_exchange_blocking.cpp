#include "login_exchange.h"

#include <winsock2.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "socket_io.h"

namespace login {

namespace {

// The login this thread runs, for the library's call back when it waits for the connect.
thread_local Exchange* current = nullptr;

} // namespace

// Gives the login up once nothing has come from the server for the receive limit. A login only
// ever waits for the server, so a silence that long is a receive that long; the library's own
// socket timeouts would do the same, but Wine ignores them.
class Exchange::ReceiveWatch {
public:
    explicit ReceiveWatch(my_socket socket) : thread_([this, socket] { watch(socket); }) {}
    ~ReceiveWatch()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    ReceiveWatch(const ReceiveWatch&) = delete;
    ReceiveWatch& operator=(const ReceiveWatch&) = delete;

    bool gaveUp() const { return gaveUp_; }

private:
    void watch(my_socket socket)
    {
        using Clock = std::chrono::steady_clock;
        constexpr int kLookMs = 50; // also how long a finished login waits for the watch to end
        auto lastHeard = Clock::now();
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            const short occurred = socket_io::await(socket, socket_io::kReadable, kLookMs);
            lock.lock();
            if (stopping_ || (occurred & socket_io::kFailed))
                return; // a closed connection the library finds for itself
            if (occurred & socket_io::kReadable) {
                // The library takes what came; look again once it has had the time to.
                lastHeard = Clock::now();
                stopped_.wait_for(lock, std::chrono::milliseconds(kLookMs));
            } else if (Clock::now() - lastHeard >= std::chrono::milliseconds(kLoginReceiveLimitMs)) {
                gaveUp_ = true;
                socket_io::shutDown(socket); // the library's receive fails at once
                return;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::atomic<bool> gaveUp_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

Exchange::Exchange(MYSQL* mysql, int connectLimitMs) : mysql_(mysql), connectLimitMs_(connectLimitMs)
{
    mysql_optionsv(mysql, MARIADB_OPT_IO_WAIT, &Exchange::awaitConnect);
    current = this;
}

Exchange::~Exchange() { current = nullptr; }

bool Exchange::run(const QByteArray& address, unsigned port, const Account& account)
{
    const bool loggedIn = mysql_real_connect(mysql_, address.constData(), account.user.constData(),
                                             account.password.constData(), account.database.constData(), port,
                                             nullptr, CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS);
    timedOut_ = watch_ && watch_->gaveUp();
    watch_.reset();
    if (loggedIn) {
        mysql_optionsv(mysql_, MARIADB_OPT_IO_WAIT, nullptr);
        return true;
    }
    // The program asks for TLS at every login; an error that came before the greeting then comes
    // wrapped in the library's warning that TLS could not vouch for it.
    refusedAtGreeting_ = QByteArray(mysql_error(mysql_)).contains(kUnverifiedError);
    return false;
}

// The library's wait for the TCP connect. It takes a ready socket for a connected one, so a
// failed connect is told by its error code in errno, where the library looks for it.
int Exchange::awaitConnect(my_socket socket, my_bool isRead, int timeoutMs)
{
    const short wanted = isRead ? socket_io::kReadable : socket_io::kWritable;
    if (!current) // not the connect of a login: the library's own wait
        return socket_io::await(socket, wanted, timeoutMs) != 0 ? 1 : 0;
    Exchange& self = *current;
    const short occurred = socket_io::await(socket, wanted, self.connectLimitMs_);
    if (occurred == 0) {
        errno = WSAETIMEDOUT;
        return -1;
    }
    // A peer that has already hung up was connected to all the same: only the socket's error
    // says whether the connect failed.
    int error = 0;
    int size = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    if (error != 0) {
        errno = error;
        return -1;
    }
    self.connected_ = true;
    self.watch_ = std::make_unique<ReceiveWatch>(socket);
    return 1;
}

} // namespace login
