// Where a host text leads: a port written after it, the addresses of a name tried in turn, and
// the name announced in TLS. Names are looked up by a resolver of the test's own, since a test
// cannot edit the machine's host table; the addresses are fake peers on loopback.
#include <gtest/gtest.h>


#include <QByteArray>
#include <QMap>
#include <chrono>
#include <memory>
#include <optional>

#include "fake_peer.h"
#include "system_codes.h"
#include "login.h"
#include "my_connection.h"
#include "raises.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers every name from a table of its own, keeping the names it was asked for.
class Names {
public:
    explicit Names(QMap<QByteArray, std::vector<QByteArray>> table) : table_(std::move(table))
    {
        login::setResolver([this](const QByteArray& name) {
            asked << name;
            return table_.value(name);
        });
    }
    ~Names() { login::setResolver({}); }
    QList<QByteArray> asked;

private:
    QMap<QByteArray, std::vector<QByteArray>> table_;
};

QString connectError(const QString& host)
{
    TMyConnection connection;
    connection.Server = host;
    connection.Username = QStringLiteral("someone");
    connection.Password = QStringLiteral("Secret-9");
    const QString message = raised([&] { connection.Connect(); });
    EXPECT_EQ(connection.Connected(), message == QStringLiteral("(nothing raised)")) << qPrintable(host);
    return message;
}

// A server's side of a login that lets the client in, TLS included when offered and asked for;
// keeps the server name the handshake announced.
FakePeer::Script lettingIn(bool offerTls = false, std::shared_ptr<std::optional<QByteArray>> announced = {})
{
    return [=](PeerSocket& s) {
        s.sendPacket(0, wire::Greeting("mysql_native_password", offerTls));
        QByteArray reply = s.readPacket();
        int sequence = 2;
        if (wire::ParseLoginReply(reply).asksForTls() && reply.size() == 32) {
            if (!s.startTls())
                return;
            if (announced)
                *announced = s.serverName();
            reply = s.readPacket();
            sequence = 3;
        }
        if (!reply.isEmpty()) {
            s.sendPacket(sequence, wire::Ok());
            s.holdUntilClosed();
        }
    };
}

FakePeer::Script denying()
{
    return [](PeerSocket& s) {
        s.sendPacket(0, wire::Greeting());
        s.readPacket();
        s.sendPacket(2, wire::Error(1045, "28000", "Access denied for user 'someone'@'127.0.0.1' (using password: YES)"));
    };
}

// Whether anyone has connected to a listening address that never accepts.
bool anyoneConnected(const PeerAddress& address)
{
    return address.anyoneWaiting();
}

// An IPv6 loopback fake at [::1]:3306, or nothing where the machine has none or the port is taken.
template <typename... Args>
std::unique_ptr<FakePeer> ipv6Peer(Args&&... args)
{
    try {
        return std::make_unique<FakePeer>(QByteArray("::1"), std::forward<Args>(args)...);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

TEST(HostForms, OnlyAFailedConnectMovesOnToTheNextAddress)
{
    enum class First { Refusing, Silent, DenyingLogin };
    enum class Last { LettingIn, Refusing, Watching };
    struct Case {
        const char* what;
        First first;
        Last last;
        QString message; // empty: connected to the last
    };
    const QString cantConnect = QStringLiteral("Can't connect to MySQL server on 'two.test:3306' (10061)\r\n"
                                               "Socket error on connect. WSAGetLastError return ")
        + system_codes::kRefused;
    const Case cases[] = {
        {"a refused connect moves on", First::Refusing, Last::LettingIn, {}},
        {"an unanswered connect moves on after 2 seconds", First::Silent, Last::LettingIn, {}},
        {"the last address's error is shown", First::Silent, Last::Refusing, cantConnect},
        {"a refused login ends the attempt", First::DenyingLogin, Last::Watching,
         QStringLiteral("\r\n#28000Access denied for user 'someone'@'127.0.0.1' (using password: YES)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<PeerAddress> firstAddress;
        std::optional<FakePeer> denier;
        int filler = -1;
        switch (c.first) {
        case First::Refusing: firstAddress.emplace(PeerAddress::kRefusing); break;
        case First::Silent:
            // Its accept queue full, the peer's kernel drops the connect's SYNs.
            firstAddress.emplace(0);
            filler = firstAddress->connectWithoutAccept();
            break;
        case First::DenyingLogin: denier.emplace(denying()); break;
        }
        std::optional<FakePeer> lettingInLast;
        std::optional<PeerAddress> lastAddress;
        if (c.last == Last::LettingIn)
            lettingInLast.emplace(lettingIn());
        else
            lastAddress.emplace(c.last == Last::Refusing ? PeerAddress::kRefusing : 1);
        const QString first = denier ? denier->host() : firstAddress->host();
        const QString last = lettingInLast ? lettingInLast->host() : lastAddress->host();
        const Names names({{"two.test", {first.toLatin1(), last.toLatin1()}}});

        const auto start = Clock::now();
        EXPECT_EQ(connectError(QStringLiteral("two.test:3306")),
                  c.message.isEmpty() ? QStringLiteral("(nothing raised)") : c.message);
        if (c.first == First::Silent) {
            EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
        }
        if (c.last == Last::Watching) {
            EXPECT_FALSE(anyoneConnected(*lastAddress)) << "the next address was tried";
        }
        if (filler >= 0)
            PeerAddress::closeClient(filler);
    }
}

// Texts that are no host form are looked up as names exactly as typed, and fail as they always did.
TEST(HostForms, TextsThatAreNoFormAreNames)
{
    const Names names({});
    for (const char* typed : {"host:abc", "host:70000", "host:", "host: 3307", "nosuch.invalid"}) {
        EXPECT_EQ(connectError(QString::fromLatin1(typed)),
                  QStringLiteral("Can't connect to MySQL server on '%1' (10061)").arg(QLatin1String(typed)));
    }
    EXPECT_EQ(connectError(QString()), QStringLiteral("Can't connect to MySQL server on 'localhost' (10061)"));
    EXPECT_EQ(connectError(QStringLiteral("named.test:3307")),
              QStringLiteral("Can't connect to MySQL server on 'named.test:3307' (10061)"));
    EXPECT_EQ(names.asked, (QList<QByteArray>{"host:abc", "host:70000", "host:", "host: 3307", "nosuch.invalid",
                                              "localhost", "named.test"}));
}

TEST(HostForms, ANameTriesItsIPv4AddressesBeforeItsIPv6Ones)
{
    std::optional<PeerAddress> ipv6;
    try {
        ipv6.emplace(1, QByteArray("::1"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no IPv6 loopback here, or [::1]:3306 is taken";
    }
    FakePeer ipv4(lettingIn());
    const Names names({{"both.test", {"::1", ipv4.host().toLatin1()}}});
    EXPECT_EQ(connectError(QStringLiteral("both.test")), QStringLiteral("(nothing raised)"));
    EXPECT_FALSE(anyoneConnected(*ipv6));
}

TEST(HostForms, ANameWithOnlyIPv6AddressesIsReached)
{
    const auto ipv6 = ipv6Peer(lettingIn());
    if (!ipv6)
        GTEST_SKIP() << "no IPv6 loopback here, or [::1]:3306 is taken";
    const Names names({{"six.test", {"::1"}}});
    EXPECT_EQ(connectError(QStringLiteral("six.test")), QStringLiteral("(nothing raised)"));
}

TEST(HostForms, TlsAnnouncesATypedNameAndNoAddress)
{
    if (!PeerSocket::kHasTls)
        GTEST_SKIP() << "the fake peer has no TLS here";
    struct Case {
        QString typed;
        QByteArray announced;
    };
    FakePeer probe([](PeerSocket&) {}); // only for its address: the cases' peers take the next free ones
    const Case cases[] = {
        {QStringLiteral("tls.test"), "tls.test"},
        {QStringLiteral("tls.test:3306"), "tls.test"},
        {QStringLiteral("tls.test."), "tls.test"},
        {QStringLiteral("ADDRESS"), ""},
    };
    for (const Case& c : cases) {
        auto announced = std::make_shared<std::optional<QByteArray>>();
        FakePeer peer(lettingIn(true, announced));
        const Names names({{"tls.test", {peer.host().toLatin1()}}, {"tls.test.", {peer.host().toLatin1()}}});
        const QString typed = c.typed == QStringLiteral("ADDRESS") ? peer.host() : c.typed;
        EXPECT_EQ(connectError(typed), QStringLiteral("(nothing raised)")) << qPrintable(typed);
        peer.received();
        ASSERT_TRUE(announced->has_value()) << "no TLS handshake for " << qPrintable(typed);
        EXPECT_EQ(**announced, c.announced) << qPrintable(typed);
    }
}

} // namespace
