// Connecting to hosts that are not MySQL servers: nobody listening, no such name, and peers of the
// test's own that answer wrongly or not at all.
#include <gtest/gtest.h>


#include <QByteArray>
#include <atomic>
#include <chrono>
#include <thread>

#include "fake_peer.h"
#include "system_codes.h"
#include "my_connection.h"
#include "raises.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

QString connectError(const QString& host, TMyConnection& connection)
{
    connection.Server = host;
    connection.Username = QStringLiteral("someone");
    connection.Password = QStringLiteral("Secret-9");
    return raised([&] { connection.Connect(); });
}

TEST(Reach, HostsThatCannotBeReachedGiveTheCantConnectForm)
{
    struct Case {
        QString host;
        QString message;
    };
    const PeerAddress refusing(PeerAddress::kRefusing);
    const QString nobody = refusing.host();
    const Case cases[] = {
        // nothing listens there: the socket's connect fails with ECONNREFUSED
        {nobody, "Can't connect to MySQL server on '" + nobody + "' (10061)\r\n"
                 "Socket error on connect. WSAGetLastError return " + system_codes::kRefused},
        // the name cannot be looked up: no socket was tried
        {"nosuch.invalid", "Can't connect to MySQL server on 'nosuch.invalid' (10061)"},
        // a port written after the address is used, and the message names the text as typed
        {nobody + ":3307", "Can't connect to MySQL server on '" + nobody + ":3307' (10061)\r\n"
                           "Socket error on connect. WSAGetLastError return " + system_codes::kRefused},
    };
    for (const Case& c : cases) {
        TMyConnection connection;
        EXPECT_EQ(connectError(c.host, connection), c.message);
        EXPECT_FALSE(connection.Connected());
    }
}

// A server that refuses a client before its greeting sends an error without SQLSTATE.
TEST(Reach, AnErrorInPlaceOfTheGreetingComesWithoutState)
{
    const QByteArray text = "Host '127.0.0.1' is not allowed to connect to this MariaDB server";
    QByteArray packet = QByteArray("\xff\x6a\x04", 3) + text;
    packet.prepend(QByteArray(1, char(packet.size())) + QByteArray("\0\0\0", 3));
    FakePeer peer([&](PeerSocket& s) { s.send(packet); });
    TMyConnection connection;
    EXPECT_EQ(connectError(peer.host(), connection), "\r\n" + QString::fromLatin1(text));
    EXPECT_FALSE(connection.Connected());
}

TEST(Reach, APeerSpeakingAnotherProtocolIsNoServer)
{
    FakePeer peer([](PeerSocket& s) { s.send("HTTP/1.1 400 Bad Request\r\n\r\n"); });
    TMyConnection connection;
    EXPECT_EQ(connectError(peer.host(), connection), "Lost connection to MySQL server during query");
    EXPECT_FALSE(connection.Connected());
}

// The TCP connect may take longer than 15 seconds: a full accept queue makes the peer's kernel drop
// the connection's SYNs until the first one retransmitted after the queue is emptied at 16 seconds.
// The login then waits 15 seconds for the silent peer's greeting and gives up.
TEST(Reach, TheConnectWaitsAsLongAsItTakesAndTheLoginGivesUpAfter15Seconds)
{
    const PeerAddress peer(0);
    const int filler = peer.connectWithoutAccept();
    const auto start = Clock::now();
    std::atomic<double> acceptedAfter = 0;
    std::thread server([&] {
        std::this_thread::sleep_for(std::chrono::seconds(16));
        PeerAddress::closeClient(peer.acceptOne()); // the filler: the queue has room again
        const int ours = peer.acceptOne();
        acceptedAfter = secondsSince(start);
        PeerSocket(ours).holdUntilClosed(); // silent until the client gives up
        PeerAddress::closeClient(ours);
    });
    TMyConnection connection;
    EXPECT_EQ(connectError(peer.host(), connection),
              "Lost connection to MySQL server during query\r\n"
              "Socket error on read. WSAGetLastError return " + system_codes::kTimedOut);
    const double failedAfter = secondsSince(start);
    server.join();
    PeerAddress::closeClient(filler);
    EXPECT_FALSE(connection.Connected());
    EXPECT_GT(acceptedAfter, 16.0);
    EXPECT_GE(failedAfter - acceptedAfter, 14.9);
    EXPECT_LT(failedAfter - acceptedAfter, 17.0);
}

} // namespace
