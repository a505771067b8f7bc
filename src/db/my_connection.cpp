#include "my_connection.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "db_error.h"
#include "error_text.h"
#include "login.h"
#include "my_query.h"
#include "socket_io.h"

namespace {

// MySQL 8's error for a session it closes for idling.
constexpr unsigned kClientInteractionTimeout = 4031;

// The server's progress reports (ALTER TABLE, CREATE INDEX, LOAD DATA), as a share of the whole.
void reportProgress(const MYSQL*, unsigned stage, unsigned stages, double progress, const char*, unsigned)
{
    if (ServerCall* call = ServerCall::current(); call && stages > 0)
        call->reportPercent(int(((stage - 1) * 100.0 + progress) / stages));
}

QString hostText(const QString& server) { return server.isEmpty() ? QStringLiteral("localhost") : server; }

// Runs an exchange to its end on this thread, its failure kept for the caller; returns whether
// the caller gave up waiting for it.
bool runCall(ServerCall& call, const std::function<void(ServerCall&)>& work)
{
    ServerCall::setCurrent(&call);
    std::exception_ptr error;
    try {
        work(call);
    } catch (...) {
        error = std::current_exception();
    }
    ServerCall::setCurrent(nullptr);
    return call.finish(error);
}

} // namespace

TMyConnection::TMyConnection()
{
    static const bool initialised = [] {
#ifdef __GLIBC__
        // Rows are stored on the exchange's thread: from the one heap, they reuse the room that
        // earlier results gave back, where a heap of that thread's own would map (and fault in)
        // fresh pages for every result.
        mallopt(M_ARENA_MAX, 1);
#endif
        // Before any thread may log in.
        return mysql_library_init(0, nullptr, nullptr) == 0;
    }();
    Q_UNUSED(initialised);
}

TMyConnection::~TMyConnection() { Disconnect(); }

void TMyConnection::Connect()
{
    if (mysql_)
        return;
    const login::Account account{Server, Username.toUtf8(), Password.toUtf8(), Database.toUtf8(), unsigned(Port),
                                 serverName_};
    if (Waiter) {
        // The login's thread owns what it uses, so that a login given up can end on its own.
        auto call = std::make_shared<ServerCall>(ServerCall::Phase::Connecting, hostText(Server), ServerCall::StopRoute{});
        auto opened = std::make_shared<MYSQL*>(nullptr);
        std::thread([account, call, opened] {
            if (runCall(*call, [&](ServerCall&) { *opened = login::open(account); }) && *opened)
                mysql_close(*opened);
        }).detach();
        Waiter->wait(*call);
        if (call->abandoned())
            throw EDatabaseError(QStringLiteral("Connecting to the server was cancelled."));
        if (call->error())
            std::rethrow_exception(call->error());
        mysql_ = *opened;
    } else {
        mysql_ = login::open(account);
    }
    mysql_optionsv(mysql_, MYSQL_PROGRESS_CALLBACK, &reportProgress);
    rememberRoute();
}

void TMyConnection::rememberRoute()
{
    route_ = ServerCall::StopRoute{};
    route_.socket = static_cast<qintptr>(mysql_get_socket(mysql_));
    if (const auto peer = socket_io::peerOf(mysql_get_socket(mysql_))) {
        route_.address = peer->address;
        route_.port = peer->port;
    }
    route_.serverName = serverName_.value_or(login::serverName(Server));
    route_.username = Username;
    route_.password = Password;
    route_.threadId = mysql_thread_id(mysql_);
    route_.mariadb = mariadb_connection(mysql_);
}

void TMyConnection::exchange(const std::function<void(ServerCall&)>& work)
{
    auto call = std::make_shared<ServerCall>(ServerCall::Phase::Running, hostText(Server), route_);
    if (Waiter) {
        std::thread worker([&] { runCall(*call, work); });
        Waiter->wait(*call);
        worker.join();
    } else {
        runCall(*call, work);
    }
    const bool stopped = call->stopRequested();
    const bool dropped = call->dropped() || std::exchange(dropPending_, false);
    const QString transaction = stopped && !call->dropped() && inTransaction()
        ? QStringLiteral("\r\nA transaction is still open on this connection; its locks are held until it is "
                         "committed or rolled back.")
        : QString();
    if (dropped)
        Disconnect();
    if (call->dropped())
        throw EDatabaseError(QStringLiteral("The statement was stopped and the connection to the server was closed."));
    if (const std::exception_ptr error = call->error()) {
        if (transaction.isEmpty())
            std::rethrow_exception(error);
        try {
            std::rethrow_exception(error);
        } catch (const EDatabaseError& failure) {
            throw EDatabaseError(failure.Message() + transaction);
        }
    }
    if (stopped)
        throw EDatabaseError(QStringLiteral("The statement had already finished on the server; its result was dropped.")
                             + transaction);
}

bool TMyConnection::inTransaction() const
{
    unsigned status = 0;
    return mysql_ && mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0
        && (status & SERVER_STATUS_IN_TRANS);
}

void TMyConnection::Disconnect()
{
    if (!mysql_)
        return;
    for (TMyQuery* query : std::vector<TMyQuery*>(queries_))
        query->Close();
    mysql_close(std::exchange(mysql_, nullptr));
    route_ = ServerCall::StopRoute{};
}

bool TMyConnection::Connected() const { return mysql_ != nullptr; }

MYSQL* TMyConnection::handle()
{
    Connect();
    return mysql_;
}

void TMyConnection::raiseLastError(MYSQL_RES* pending)
{
    const unsigned code = mysql_errno(mysql_);
    EDatabaseError error(error_text::fromLibrary(code, mysql_sqlstate(mysql_), mysql_error(mysql_), true));
    if (pending)
        mysql_free_result(pending);
    dropIfBroken(code);
    throw error;
}

void TMyConnection::raiseStatementError(MYSQL_STMT* statement)
{
    const unsigned code = mysql_stmt_errno(statement);
    EDatabaseError error(error_text::fromLibrary(code, mysql_stmt_sqlstate(statement), mysql_stmt_error(statement), true));
    dropIfBroken(code);
    throw error;
}

void TMyConnection::dropIfBroken(unsigned code)
{
    if (code == 0 || error_text::isClientError(code) || code == ER_CONNECTION_KILLED || code == ER_SERVER_SHUTDOWN
        || code == kClientInteractionTimeout || mysql_get_socket(mysql_) == socket_io::kNone)
        dropUnread();
}

void TMyConnection::dropUnread(MYSQL_RES* pending)
{
    // Nothing more is read or waited for: what is left of the exchange (closing its statement,
    // freeing its result) fails at once.
    if (mysql_ && mysql_get_socket(mysql_) != socket_io::kNone)
        socket_io::shutDown(mysql_get_socket(mysql_));
    if (pending)
        mysql_free_result(pending);
    dropPending_ = true;
}

void TMyConnection::attach(TMyQuery* query) { queries_.push_back(query); }

void TMyConnection::detach(TMyQuery* query) { std::erase(queries_, query); }
