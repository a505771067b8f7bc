// What the installed Connector/C's own caching_sha2_password plugin does against a server that
// wants the password itself, and why the program brings its own: this process never registers
// the program's plugin, so the library loads its own. Should a test here fail, the library has
// changed its behaviour, and the reason for the program's own plugin needs looking at again.
#include <gtest/gtest.h>

#include <mysql.h>

#include "fake_peer.h"

namespace {

const QByteArray kPassword = "Lib-S3cret";

// A server without TLS that takes the scramble and then asks for the full authentication;
// returns what the client sent next.
QByteArray answerToFullAuthentication(bool askForTls)
{
    QByteArray answer;
    FakePeer peer([&](PeerSocket& s) {
        s.sendPacket(0, wire::Greeting("caching_sha2_password"));
        s.readPacket();
        s.sendPacket(2, QByteArray("\1\4", 2));
        answer = s.readPacket();
        s.sendPacket(4, wire::Error(1045, "28000", "Access denied"));
    });
    MYSQL* mysql = mysql_init(nullptr);
    const my_bool on = 1;
    const unsigned seconds = 5;
    if (askForTls)
        mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &seconds);
    EXPECT_EQ(mysql_real_connect(mysql, peer.host().toLatin1().constData(), "someone", kPassword.constData(), nullptr,
                                 3306, nullptr, 0),
              nullptr);
    mysql_close(mysql);
    peer.received();
    return answer;
}

// With TLS asked for but none negotiated (a server without it, or a man in the middle who
// stripped its offer), the plugin takes the session for secure and sends the password in clear.
TEST(LibraryFlaws, TlsAskedForCountsAsTlsHad)
{
    EXPECT_EQ(answerToFullAuthentication(true), kPassword + '\0');
}

// Without that request, it asks the server for its RSA key, which anyone in between can replace
// with their own, and would encrypt the password under it.
TEST(LibraryFlaws, TheServersKeyIsAskedForUnbidden)
{
    EXPECT_EQ(answerToFullAuthentication(false), QByteArray(1, 2));
}

} // namespace
