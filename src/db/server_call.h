#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// One whole exchange with the server (a login, a statement and its rows) while its caller waits.
// The exchange runs on a thread of its own; everything here that the waiting side calls is safe
// to call from another thread, and none of it touches the exchange's library handle.
class ServerCall : public std::enable_shared_from_this<ServerCall> {
public:
    enum class Phase { Connecting, Running, Receiving };
    using Clock = std::chrono::steady_clock;

    // How a stop reaches the server: a second, short-lived session with the session's own login,
    // to the very address it is connected to.
    struct StopRoute {
        QByteArray address; // numeric, never looked up again
        int port = 0;
        QByteArray serverName; // announced in TLS, as the session did
        QString username;
        QString password;
        unsigned long threadId = 0;
        bool mariadb = false; // whether KILL QUERY ID is understood
        qintptr socket = -1;  // the library's socket, shut down when the stop does not take effect
    };

    // A login (Connecting) or a statement on a logged-in session (Running, then Receiving).
    ServerCall(Phase phase, QString host, StopRoute route);
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

    // For the waiting side.
    Phase phase() const { return phase_.load(std::memory_order_relaxed); }
    qint64 rows() const { return rows_.load(std::memory_order_relaxed); }
    int percent() const { return percent_.load(std::memory_order_relaxed); } // -1 until reported
    const QString& host() const { return host_; }
    Clock::time_point started() const { return started_; }
    bool finished() const;
    // Blocks until the call has finished or the time is up; returns whether it has finished.
    bool waitFinished(Clock::duration limit) const;
    // Esc: the first asks the server to end the statement (or gives up a login at once); a further
    // one, a stop the server does not act on within the grace time, or a stop session that cannot
    // be made, drops the session. Call check() a few times a second after a stop.
    void stop();
    void check();
    // Called (on the exchange's thread) once it has ended.
    void setOnFinished(std::function<void()> notify);

    // The call the current thread runs, if any: for the library's progress reports.
    static ServerCall* current();
    static void setCurrent(ServerCall* call);

    // For the exchange itself.
    void setPhase(Phase phase) { phase_.store(phase, std::memory_order_relaxed); }
    void received(qint64 rows) { rows_.store(rows, std::memory_order_relaxed); }
    void reportPercent(int percent) { percent_.store(percent, std::memory_order_relaxed); }
    bool stopRequested() const { return stops_.load(std::memory_order_relaxed) > 0; }
    // Returns whether the caller had given up waiting: what the exchange opened is then its own.
    bool finish(std::exception_ptr error);

    // After the end, for the caller.
    std::exception_ptr error() const { return error_; }
    bool dropped() const { return dropped_; }
    // Whether the caller may go on without the exchange's end: only a login can be left behind,
    // its thread owning all it uses.
    bool abandoned() const;

private:
    void escalate();
    void runStopSession();

    const bool login_;
    const QString host_;
    const StopRoute route_;
    const Clock::time_point started_ = Clock::now();
    std::atomic<Phase> phase_;
    std::atomic<qint64> rows_{0};
    std::atomic<int> percent_{-1};
    std::atomic<int> stops_{0};
    std::atomic<bool> stopSessionFailed_{false};
    Clock::time_point stoppedAt_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool finished_ = false;
    bool dropped_ = false;
    bool abandoned_ = false;
    std::exception_ptr error_;
    std::function<void()> onFinished_;
};

// Waits for a call, keeping whatever must go on meanwhile going; returns once the call has
// finished or been abandoned.
class CallWaiter {
public:
    virtual ~CallWaiter() = default;
    virtual void wait(ServerCall& call) = 0;
};
