#include "server_call.h"


#include <thread>

#include "my_connection.h"
#include "my_query.h"
#include "socket_io.h"

namespace {

// How long the server may take to act on a stop before the session is given up.
constexpr auto kStopGrace = std::chrono::seconds(3);

thread_local ServerCall* tCurrent = nullptr;

void runOn(TMyConnection& session, const QString& statement)
{
    TMyQuery query(session);
    query.SQL.append(statement);
    query.Execute();
}

// For the stop session's statements that may fail without consequence.
template <typename Step>
void ignoringFailure(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

ServerCall::ServerCall(Phase phase, QString host, StopRoute route)
    : login_(phase == Phase::Connecting), host_(std::move(host)), route_(std::move(route)), phase_(phase)
{
}

ServerCall* ServerCall::current() { return tCurrent; }

void ServerCall::setCurrent(ServerCall* call) { tCurrent = call; }

bool ServerCall::finished() const
{
    const std::lock_guard lock(mutex_);
    return finished_;
}

void ServerCall::setOnFinished(std::function<void()> notify)
{
    const std::lock_guard lock(mutex_);
    onFinished_ = std::move(notify);
}

bool ServerCall::waitFinished(Clock::duration limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return finished_; });
}

bool ServerCall::abandoned() const
{
    const std::lock_guard lock(mutex_);
    return abandoned_;
}

bool ServerCall::finish(std::exception_ptr error)
{
    std::function<void()> notify;
    bool leftBehind = false;
    {
        const std::lock_guard lock(mutex_);
        error_ = std::move(error);
        finished_ = true;
        leftBehind = abandoned_;
        notify = onFinished_;
    }
    changed_.notify_all();
    if (notify)
        notify();
    return leftBehind;
}

void ServerCall::stop()
{
    const int presses = ++stops_;
    if (login_) {
        // A login holds nothing on the server yet: it is left to end on its own, unless it has
        // just ended, and then its session is the caller's as usual.
        const std::lock_guard lock(mutex_);
        abandoned_ = !finished_;
        return;
    }
    if (presses > 1) {
        escalate();
        return;
    }
    stoppedAt_ = Clock::now();
    // The stop session may itself wait for a silent peer: it must not hold up the window.
    std::thread([self = shared_from_this()] { self->runStopSession(); }).detach();
}

void ServerCall::check()
{
    if (login_ || !stopRequested())
        return;
    if (stopSessionFailed_ || Clock::now() - stoppedAt_ > kStopGrace)
        escalate();
}

void ServerCall::escalate()
{
    {
        const std::lock_guard lock(mutex_);
        if (finished_ || dropped_)
            return;
        dropped_ = true;
        // The exchange's next read fails at once; the handle itself stays with its thread.
        socket_io::shutDown(static_cast<my_socket>(route_.socket));
    }
    changed_.notify_all();
}

void ServerCall::runStopSession()
{
    if (route_.address.isEmpty()) {
        stopSessionFailed_ = true; // a name looked up again could reach another server
        return;
    }
    TMyConnection session;
    session.Server = QString::fromLatin1(route_.address);
    session.Port = route_.port;
    session.serverName_ = route_.serverName;
    session.Username = route_.username;
    session.Password = route_.password;
    const QString thread = QString::number(route_.threadId);
    QString kill = QStringLiteral("KILL QUERY ") + thread;
    try {
        session.Connect();
        if (route_.mariadb) {
            // The statement's own id: a statement that has just ended cannot take the next one down.
            TMyQuery lookup(session);
            lookup.SQL.append(QStringLiteral("select QUERY_ID from information_schema.PROCESSLIST where ID = ") + thread);
            lookup.Execute();
            const auto found = lookup.Result();
            if (!found || found->rowCount() != 1 || found->isNull(0, 0))
                return; // the session has gone already
            kill = QStringLiteral("KILL QUERY ID ") + QString::number(found->unsignedValue(0, 0));
        }
    } catch (const std::exception&) {
        stopSessionFailed_ = true;
        return;
    }
    // A statement that ended meanwhile makes the kill fail; its end is then read as usual.
    ignoringFailure([&] { runOn(session, kill); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return finished_ || dropped_; });
    if (dropped_) {
        lock.unlock();
        ignoringFailure([&] { runOn(session, QStringLiteral("KILL ") + thread); }); // the whole session, where it still can be
    }
}
