// Logging in to a server that speaks MySQL 8's caching_sha2_password, which no Debian server does:
// a scripted fake plays it, with and without TLS, and keeps every byte the client sent. The
// password may leave only inside TLS, to a server that asked for it by the full authentication.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <functional>

#include "fake_peer.h"
#include "my_connection.h"
#include "my_query.h"
#include "raises.h"

namespace {

const QByteArray kPassword = "Sha2-S3cret!";
const QString kNothingRaised = QStringLiteral("(nothing raised)");
const QString kNotOverPlain = QStringLiteral(
    "The server asked for the password itself over an unencrypted connection; it was not sent. Connect to a "
    "server that offers TLS, or use an account with another login method.");
const QString kOtherAccount = QStringLiteral("it was not sent. Use an account with another login method.");

constexpr char kFastAuthDone = 3, kFullAuthWanted = 4;

QByteArray sha256(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

// What a caching_sha2_password server checks the scramble against: it keeps SHA256(SHA256(password)),
// unmasks the reply with SHA256(that + nonce), and hashes the result once more.
bool provesPassword(const QByteArray& reply, const QByteArray& nonce)
{
    const QByteArray stored = sha256(sha256(kPassword));
    const QByteArray mask = sha256(stored + nonce);
    if (reply.size() != mask.size())
        return false;
    QByteArray unmasked = reply;
    for (qsizetype i = 0; i < unmasked.size(); ++i)
        unmasked[i] = char(unmasked[i] ^ mask[i]);
    return sha256(unmasked) == stored;
}

// The fake's side of the login, as far as the script got.
struct Seen {
    bool tls = false;
    bool scrambleProved = false;
    QByteArray afterLastRequest; // what the client sent after the fake's last request; empty: nothing
};

// A MySQL 8 server's login: the greeting naming caching_sha2_password, TLS when offered and asked
// for, and the client's scramble. Returns the sequence number the fake answers with next.
int greet(PeerSocket& s, Seen& seen, bool offerTls)
{
    s.sendPacket(0, wire::Greeting("caching_sha2_password", offerTls));
    QByteArray reply = s.readPacket();
    int sequence = 2;
    if (offerTls && wire::ParseLoginReply(reply).asksForTls() && reply.size() == 32) {
        seen.tls = s.startTls();
        reply = s.readPacket();
        sequence = 3;
    }
    seen.scrambleProved = provesPassword(wire::ParseLoginReply(reply).authData, wire::Nonce());
    return sequence;
}

// The end of a login that succeeded, and one statement's answer: a list of one database.
void logInAndListDatabases(PeerSocket& s, int sequence)
{
    s.sendPacket(sequence, wire::Ok());
    const wire::Rows rows = wire::ResultHead(s, "Database");
    s.sendPacket(4, rows.row(wire::String("fake_db")));
    s.sendPacket(5, wire::Eof());
    s.holdUntilClosed();
}

void fullAuthentication(PeerSocket& s, Seen& seen, int sequence)
{
    s.sendPacket(sequence, QByteArray(1, 1) + kFullAuthWanted);
    seen.afterLastRequest = s.readPacket();
    if (seen.afterLastRequest == kPassword + '\0')
        logInAndListDatabases(s, sequence + 2);
}

struct Outcome {
    QString message;
    QStringList databases;
    QByteArray received;
};

// Connects to the fake and lists its databases as the window does.
Outcome logIn(const FakePeer::Script& script)
{
    FakePeer peer(script);
    Outcome outcome;
    {
        TMyConnection connection;
        connection.Server = peer.host();
        connection.Username = QStringLiteral("someone");
        connection.Password = QString::fromLatin1(kPassword);
        outcome.message = raised([&] {
            connection.Connect();
            TMyQuery query(connection);
            query.SQL << QStringLiteral("show databases");
            query.Open();
            for (int row = 0; row < query.Result()->rowCount(); ++row)
                outcome.databases << QString::fromUtf8(query.Result()->bytesValue(row, 0).toByteArray());
        });
    }
    outcome.received = peer.received();
    return outcome;
}

TEST(Sha2Login, TheFastPathLogsInWithAScrambleOnly)
{
    for (const bool offerTls : {false, true}) {
        SCOPED_TRACE(offerTls ? "TLS offered" : "plain");
        Seen seen;
        const Outcome outcome = logIn([&](PeerSocket& s) {
            const int sequence = greet(s, seen, offerTls);
            s.sendPacket(sequence, QByteArray(1, 1) + kFastAuthDone);
            logInAndListDatabases(s, sequence + 1);
        });
        EXPECT_EQ(outcome.message, kNothingRaised);
        EXPECT_EQ(outcome.databases, QStringList{"fake_db"});
        EXPECT_EQ(seen.tls, offerTls);
        EXPECT_TRUE(seen.scrambleProved);
        EXPECT_FALSE(outcome.received.contains(kPassword));
    }
}

TEST(Sha2Login, TheFullAuthenticationSendsThePasswordOnlyInsideTls)
{
    Seen seen;
    const Outcome outcome = logIn([&](PeerSocket& s) { fullAuthentication(s, seen, greet(s, seen, true)); });
    EXPECT_EQ(outcome.message, kNothingRaised);
    EXPECT_EQ(outcome.databases, QStringList{"fake_db"});
    EXPECT_TRUE(seen.tls);
    EXPECT_EQ(outcome.received.count(kPassword), 1);
}

// Each way a server (or someone between it and the client) can ask for the password in a form a
// stranger could read: the login ends with a message that says so, and the password is in
// nothing the fake received, not even inside TLS.
using ScriptFor = std::function<FakePeer::Script(Seen&)>;

// A server that, after the client's scramble, asks for another login method.
ScriptFor switchTo(const QByteArray& plugin, const QByteArray& data, bool offerTls = false)
{
    return [=](Seen& seen) {
        return FakePeer::Script([&seen, plugin, data, offerTls](PeerSocket& s) {
            const int sequence = greet(s, seen, offerTls);
            s.sendPacket(sequence, wire::AuthSwitch(plugin, data));
            seen.afterLastRequest = s.readPacket();
        });
    };
}

TEST(Sha2Login, ThePasswordIsNeverSentWhereAStrangerCouldReadIt)
{
    struct Case {
        const char* request;
        bool tls;
        ScriptFor script;
        QString message;
    };
    const QByteArray nonce = wire::Nonce() + '\0';
    const Case cases[] = {
        // Also what a man in the middle sees who strips the TLS offer from a real server's greeting.
        {"full authentication without TLS", false,
         [](Seen& seen) {
             return FakePeer::Script([&seen](PeerSocket& s) { fullAuthentication(s, seen, greet(s, seen, false)); });
         },
         kNotOverPlain},
        {"full authentication after a switch from the 4.1 scramble", false,
         [](Seen& seen) {
             return FakePeer::Script([&seen](PeerSocket& s) {
                 s.sendPacket(0, wire::Greeting());
                 s.readPacket();
                 s.sendPacket(2, wire::AuthSwitch("caching_sha2_password", wire::Nonce() + '\0'));
                 seen.scrambleProved = provesPassword(s.readPacket(), wire::Nonce());
                 fullAuthentication(s, seen, 4);
             });
         },
         kNotOverPlain},
        {"an RSA key sent unasked in place of the verdict", false,
         [](Seen& seen) {
             return FakePeer::Script([&seen](PeerSocket& s) {
                 const int sequence = greet(s, seen, false);
                 s.sendPacket(sequence, QByteArray(1, 1) + "-----BEGIN PUBLIC KEY-----\n...\n-----END PUBLIC KEY-----\n");
                 seen.afterLastRequest = s.readPacket();
             });
         },
         QStringLiteral("Received malformed packet")},
        {"clear text", false, switchTo("mysql_clear_password", {}),
         "The server asked for the password in clear text (mysql_clear_password); " + kOtherAccount},
        {"clear text inside TLS", true, switchTo("mysql_clear_password", {}, true),
         "The server asked for the password in clear text (mysql_clear_password); " + kOtherAccount},
        {"dialog", false, switchTo("dialog", QByteArray(1, 4) + "Password: "),
         "The server asked for the password as typed, through a dialog; " + kOtherAccount},
        {"sha256_password", false, switchTo("sha256_password", nonce),
         "The server asked for the password encrypted with a key of its own choosing (sha256_password); "
             + kOtherAccount},
        {"a method this program does not know", false, switchTo("auth_gssapi_client", nonce),
         QStringLiteral("The server asked for a login method this program does not use; the password was not "
                        "sent. Use an account with another login method.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Seen seen;
        const Outcome outcome = logIn(c.script(seen));
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(seen.tls, c.tls);
        EXPECT_TRUE(seen.scrambleProved);
        EXPECT_EQ(seen.afterLastRequest, QByteArray()); // nothing more sent, no key request either
        EXPECT_FALSE(outcome.received.contains(kPassword));
    }
}

} // namespace
