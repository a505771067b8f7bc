#include "my_connection.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <sys/socket.h>

#include "db_error.h"
#include "error_text.h"
#include "login.h"
#include "my_query.h"

namespace {

// MySQL 8's error for a session it closes for idling.
constexpr unsigned kClientInteractionTimeout = 4031;

} // namespace

TMyConnection::TMyConnection() = default;

TMyConnection::~TMyConnection() { Disconnect(); }

void TMyConnection::Connect()
{
    if (!mysql_)
        mysql_ = login::open({Server, Username.toUtf8(), Password.toUtf8(), Database.toUtf8(), unsigned(Port)});
}

void TMyConnection::Disconnect()
{
    if (!mysql_)
        return;
    for (TMyQuery* query : std::vector<TMyQuery*>(queries_))
        query->Close();
    mysql_close(std::exchange(mysql_, nullptr));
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
        || code == kClientInteractionTimeout || mysql_get_socket(mysql_) == MARIADB_INVALID_SOCKET)
        Disconnect();
}

void TMyConnection::dropUnread(MYSQL_RES* pending)
{
    if (mysql_)
        shutdown(int(mysql_get_socket(mysql_)), SHUT_RDWR);
    if (pending)
        mysql_free_result(pending); // before the handle it reads from goes
    Disconnect();
}

void TMyConnection::attach(TMyQuery* query) { queries_.push_back(query); }

void TMyConnection::detach(TMyQuery* query) { std::erase(queries_, query); }
