// Logging in to the test server with its accounts, and what the login sends.
#include <gtest/gtest.h>

#include <QThread>

#include "my_connection.h"
#include "my_query.h"
#include "raises.h"
#include "test_server.h"

namespace {

// Each test builds its own connection; the accounts and the login_db database come from the
// once-per-suite setup.
class Login : public ::testing::Test {
protected:
    // Runs once before the suite's tests. The ed25519 plugin is installed only when the server
    // lacks it. "create or replace" lets reruns succeed against accounts already present. The
    // oldpw hash is computed by the server's own old_password and spliced into the middle of the
    // statement, so the stored hash matches what the server checks.
    static void SetUpTestSuite()
    {
        if (test_server::value("select count(*) from information_schema.plugins where plugin_name = 'ed25519'") == "0")
            test_server::exec("install soname 'auth_ed25519'");
        test_server::exec(
            "create or replace user edpw@'%' identified via ed25519 using password('Ed-pw25519');"
            "create or replace user tlsonly@'%' identified by 'Tls-0nly' require ssl;"
            "create or replace user probe@'%' identified by 'Pr0be-pw';"
            "grant all on *.* to probe@'%';"
            "create or replace user nopass@'%';"
            "create or replace user oldpw@'%' identified via mysql_old_password using '"
            + test_server::value("select old_password('Old-pw1')") + "';"
            "create database if not exists login_db");
    }

    // Fills the login fields and returns the same connection, so Connect can be chained. The empty
    // default leaves no database named.
    static TMyConnection& settings(TMyConnection& connection, const QString& user, const QString& password,
                                   const QString& database = {})
    {
        connection.Server = test_server::host();
        connection.Username = user;
        connection.Password = password;
        connection.Database = database;
        return connection;
    }

    // The first row of a statement run on the connection, each value as its text.
    static QStringList firstRow(TMyConnection& connection, const QString& sql)
    {
        TMyQuery query(connection);
        query.SQL << sql;
        query.Open();
        QStringList cells;
        const auto result = query.Result();
        // A null result or one with no rows yields an empty list. Each cell's raw bytes are
        // decoded as UTF-8.
        for (int c = 0; result && result->rowCount() > 0 && c < result->columnCount(); ++c)
            cells << QString::fromUtf8(result->bytesValue(0, c).toByteArray());
        return cells;
    }
};

// Checking current_user() confirms the server matched the intended account, e.g. "probe@%", not
// merely that some login succeeded.
TEST_F(Login, EachPasswordSchemeLogsIn)
{
    struct Case {
        QString user, password, account;
    };
    const Case cases[] = {
        {"probe", "Pr0be-pw", "probe@%"},
        {"nopass", "", "nopass@%"},
        {"oldpw", "Old-pw1", "oldpw@%"}, // the pre-4.1 scramble
        {"edpw", "Ed-pw25519", "edpw@%"}, // a signature: the server never learns the password
        {"root", test_server::password(), "root@%"},
    };
    for (const Case& c : cases) {
        // A fresh connection for each case, so no state carries over between schemes.
        TMyConnection connection;
        settings(connection, c.user, c.password).Connect();
        EXPECT_TRUE(connection.Connected()) << c.user.toStdString();
        EXPECT_EQ(firstRow(connection, "select current_user()"), QStringList{c.account});
    }
}

// Messages are matched only by their start and end, because the client host the server quotes
// between them depends on the address it sees.
TEST_F(Login, RefusedLoginsRaiseTheServersErrorAndStayDisconnected)
{
    struct Case {
        QString user, password, database, start, end;
    };
    const Case cases[] = {
        {"probe", "Wrong-pw", "", "\r\n#28000Access denied for user 'probe'@'", "' (using password: YES)"},
        {"nobody", "", "", "\r\n#28000Access denied for user 'nobody'@'", "' (using password: NO)"},
        {"probe", "Pr0be-pw", "no_such_db", "\r\n#42000Unknown database 'no_such_db'", ""},
        // this server offers no TLS: an account that requires it is refused by the server
        {"tlsonly", "Tls-0nly", "", "\r\n#28000Access denied for user 'tlsonly'@'", "' (using password: YES)"},
        {"edpw", "Wrong-pw", "", "\r\n#28000Access denied for user 'edpw'@'", "' (using password: YES)"},
    };
    for (const Case& c : cases) {
        TMyConnection connection;
        const QString message = raised([&] { settings(connection, c.user, c.password, c.database).Connect(); });
        EXPECT_TRUE(message.startsWith(c.start) && message.endsWith(c.end)) << message.toStdString();
        EXPECT_FALSE(connection.Connected());
    }
}

// The login announces utf8mb4, uses no compression, nor TLS where the server offers none, names the database, and sends
// nothing of its own after it: the server's general log shows the statement right after the login,
// opened as the program opens its own statements: prepared, run once, closed.
TEST_F(Login, TheLoginIsAllThatIsSentBeforeTheFirstStatement)
{
    // The log goes to a table, emptied first, so only entries from this test remain. Logging is
    // global and is switched off again after the log has been read.
    test_server::exec("set global log_output = 'TABLE'; truncate mysql.general_log; set global general_log = 1");
    TMyConnection connection;
    settings(connection, "probe", "Pr0be-pw", "login_db").Connect();
    const QString probe = "select @@character_set_client, @@character_set_results, @@collation_connection, "
                          "(select variable_value from information_schema.session_status where variable_name = 'Ssl_cipher'), "
                          "(select variable_value from information_schema.session_status where variable_name = 'Compression'), "
                          "database()";
    // An empty Ssl_cipher means the session has no TLS, and Compression OFF means none was
    // negotiated.
    EXPECT_EQ(firstRow(connection, probe),
              (QStringList{"utf8mb4", "utf8mb4", "utf8mb4_general_ci", "", "OFF", "login_db"}));
    connection.Disconnect();

    // The Connect entry for probe identifies the session's thread, which filters out entries from
    // the helper's own statements.
    const QString thread = test_server::value(
        "select thread_id from mysql.general_log where command_type = 'Connect' and argument like 'probe@%'");
    std::vector<QStringList> log;
    // Polls up to 100 times at 20 ms, about two seconds, until Quit appears, since the server may
    // log it after Disconnect returns.
    for (int wait = 0; wait < 100 && (log.empty() || log.back().first() != "Quit"); ++wait) {
        QThread::msleep(20);
        log = test_server::rows("select command_type, argument from mysql.general_log where thread_id = " + thread
                                + " order by event_time");
    }
    test_server::exec("set global general_log = 0");
    // Exactly Connect, Prepare, Execute, Close stmt and Quit. Any statement the login sent on its
    // own would add an entry and change the count.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].first(), "Connect");
    // The Connect entry ends with the named database and the transport.
    EXPECT_TRUE(log[0].last().endsWith(" on login_db using TCP/IP")) << log[0].last().toStdString();
    EXPECT_EQ(log[1], (QStringList{"Prepare", probe}));
    EXPECT_EQ(log[2], (QStringList{"Execute", probe}));
    EXPECT_EQ(log[3].first(), "Close stmt");
    EXPECT_EQ(log[4].first(), "Quit");
}

} // namespace
