#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "server_call.h"

typedef struct st_mysql MYSQL;
typedef struct st_mysql_res MYSQL_RES;
typedef struct st_mysql_stmt MYSQL_STMT;
class TMyQuery;

// A connection to a MySQL or MariaDB server over TCP.
// The settings are read when Connect() runs; changing them later does not touch an open connection.
class TMyConnection {
public:
    TMyConnection();
    ~TMyConnection();
    TMyConnection(const TMyConnection&) = delete;
    TMyConnection& operator=(const TMyConnection&) = delete;

    QString Server = QStringLiteral("localhost"); // empty means "localhost"
    QString Username;
    QString Password;
    int Port = 3306;
    QString Database; // empty for none
    // How the connection waits for the server: with none, each call blocks its caller's thread;
    // with one, the call runs on a thread of its own while the waiter keeps the caller's side
    // going and may stop it (see ServerCall).
    CallWaiter* Waiter = nullptr;

    // Connects with the current settings; raises EDatabaseError and stays disconnected on failure
    // or when the waiter gives the login up. Connecting while connected does nothing.
    void Connect();
    // Closes every query on this connection, then the connection. Does nothing when not connected.
    void Disconnect();
    bool Connected() const;

private:
    friend class TMyQuery;
    friend class ServerCall; // its stop session announces the stopped session's server name
    // Where a stop of this session's statements goes: see ServerCall::StopRoute.
    void rememberRoute();
    // Runs one exchange on the logged-in session: see Waiter. A session the exchange found broken
    // is dropped afterwards, here, where the queries it closes live; a stopped exchange ends with
    // the stop's error.
    void exchange(const std::function<void(ServerCall&)>& work);
    bool inTransaction() const;
    // For the queries on this connection: the live handle, connecting first when needed.
    MYSQL* handle();
    // Raises the error the last call on the handle met, after freeing `pending` (a result being
    // read). When the session cannot go on (the server dropped it, the library lost track of it),
    // the handle is dropped too (after the exchange), closing the queries, so that the next use
    // connects afresh.
    [[noreturn]] void raiseLastError(MYSQL_RES* pending = nullptr);
    // The same for the error a prepared statement met. The statement is left to the caller to close.
    [[noreturn]] void raiseStatementError(MYSQL_STMT* statement);
    void dropIfBroken(unsigned errorCode);
    // Drops a session whose reply cannot be trusted, reading nothing more from it: freeing a
    // result that is being read, or closing the handle, would otherwise read the rest of the
    // reply first, for as long as the peer sends it or keeps it back.
    void dropUnread(MYSQL_RES* pending = nullptr);
    void attach(TMyQuery* query);
    void detach(TMyQuery* query);

    MYSQL* mysql_ = nullptr;
    std::vector<TMyQuery*> queries_;
    ServerCall::StopRoute route_;
    // The server name TLS announces, where it is not the one the host text gives.
    std::optional<QByteArray> serverName_;
    bool dropPending_ = false;
};
