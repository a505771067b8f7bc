// A server that offers TLS and refuses every session without it: the login encrypts, is let in,
// and lists the databases; an account that requires TLS logs in. The server's own counters show
// the sessions encrypted. (The test server of the other tests offers no TLS and is reached in
// plain, which its login test shows.)
#include <gtest/gtest.h>

#include <mysql.h>

#include "my_connection.h"
#include "my_query.h"
#include "raises.h"

namespace {

const QString kRootPassword = QStringLiteral("kelpdawn");

class Tls : public ::testing::Test {
protected:
    static void connect(TMyConnection& connection, const QString& user, const QString& password)
    {
        connection.Server = QStringLiteral(SQL_TEST_TLS_HOST);
        connection.Username = user;
        connection.Password = password;
        connection.Connect();
    }

    // The first column of every row of a statement run on the connection.
    static QStringList column(TMyConnection& connection, const QString& sql)
    {
        TMyQuery query(connection);
        query.SQL << sql;
        query.Open();
        QStringList cells;
        for (int row = 0; row < query.Result()->rowCount(); ++row)
            cells << QString::fromUtf8(query.Result()->bytesValue(row, 0).toByteArray());
        return cells;
    }

    static QString status(TMyConnection& connection, const QString& scope, const QString& name)
    {
        return column(connection, "select variable_value from information_schema." + scope
                                      + "_status where variable_name = '" + name + "'").value(0);
    }
};

TEST_F(Tls, AServerThatDemandsTlsIsReachedAndListsItsDatabases)
{
    // The server turns a session without TLS away (MariaDB does not say why).
    MYSQL* plain = mysql_init(nullptr);
    EXPECT_EQ(mysql_real_connect(plain, SQL_TEST_TLS_HOST, "root", "kelpdawn", nullptr, 3306, nullptr, 0), nullptr);
    EXPECT_EQ(mysql_errno(plain), 1045u);
    mysql_close(plain);


    TMyConnection root;
    EXPECT_EQ(raised([&] { connect(root, "root", kRootPassword); }), QStringLiteral("(nothing raised)"));
    ASSERT_TRUE(root.Connected());
    EXPECT_EQ(column(root, "show databases"), (QStringList{"information_schema", "mysql", "performance_schema", "sys"}));
    EXPECT_NE(status(root, "session", "Ssl_cipher"), "");
}

TEST_F(Tls, AnAccountThatRequiresTlsLogsInEncrypted)
{
    TMyConnection root;
    connect(root, "root", kRootPassword);
    TMyQuery create(root);
    create.SQL << "create or replace user tlsonly@'%' identified by 'Tls-0nly' require ssl";
    create.Execute();
    const int acceptedBefore = status(root, "global", "Ssl_finished_accepts").toInt();

    TMyConnection account;
    connect(account, "tlsonly", "Tls-0nly");
    EXPECT_EQ(column(account, "select current_user()"), QStringList{"tlsonly@%"});
    // The server counts one more TLS handshake finished, and sees this session encrypted.
    EXPECT_EQ(status(root, "global", "Ssl_finished_accepts").toInt(), acceptedBefore + 1);
    EXPECT_NE(status(account, "session", "Ssl_version"), "");
}

} // namespace
