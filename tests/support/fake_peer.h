#pragma once

// A fake MySQL server of the tests' own, for what a real server cannot be made to do: it binds
// port 3306 on a loopback address that nothing else uses, accepts one client and plays a scripted
// conversation with it on a thread of its own, keeping every byte the client sent.
//
// The addresses come from 127.0.0.200 to 127.0.0.249, the first free one at the time, so that the
// suites of several build trees can run side by side.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

// Port 3306 bound on the first free address of the range. With a backlog it listens; without,
// a connect to it is refused.
class PeerAddress {
public:
    static constexpr int kRefusing = -1;
    explicit PeerAddress(int backlog);
    // Port 3306 of that numeric address; throws when it cannot be bound.
    PeerAddress(int backlog, const QByteArray& address);
    ~PeerAddress();
    PeerAddress(PeerAddress&& other) noexcept : fd_(std::exchange(other.fd_, -1)), host_(other.host_) {}
    PeerAddress& operator=(PeerAddress&&) = delete;

    QString host() const { return host_; }
    int fd() const { return fd_; }
    // A connection to the address that is never accepted, to fill its accept queue.
    int connectWithoutAccept() const;
    // Whether a client waits to be accepted, waiting up to waitMs for one.
    bool anyoneWaiting(int waitMs = 0) const;
    // The next waiting client (waits for one); -1 when accepting failed.
    int acceptOne() const;
    // Closes a client of connectWithoutAccept or acceptOne.
    static void closeClient(int fd);

private:
    int fd_ = -1;
    QString host_;
};

// The accepted client, as the script sees it.
class PeerSocket {
public:
#ifdef _WIN32
    static constexpr bool kHasTls = false;
#else
    static constexpr bool kHasTls = true;
#endif
    explicit PeerSocket(int fd);
    ~PeerSocket();
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    void send(const QByteArray& bytes);
    // One packet: the 3-byte length and the sequence number, then the payload.
    void sendPacket(int sequence, const QByteArray& payload) { send(Packet(sequence, payload)); }
    // The payload of the next packet the client sends; empty when it closed the connection.
    QByteArray readPacket();
    // Waits until the client closes its end (true) or 60 seconds have gone by (false).
    bool holdUntilClosed();
    // Takes the client's TLS handshake, with a self-signed certificate made for the purpose;
    // from then on everything goes through TLS. False when the handshake failed, and always on
    // Windows, where the fake has no TLS of its own (kHasTls).
    bool startTls();
    // Everything the client sent (after TLS decryption, once TLS is up).
    const QByteArray& received() const { return received_; }
    // The server name the client's TLS handshake announced; empty when none.
    const QByteArray& serverName() const { return serverName_; }

    static QByteArray Packet(int sequence, const QByteArray& payload);

private:
    bool readExactly(char* to, qsizetype n);
    qsizetype receiveSome(char* to, qsizetype n);

    int fd_;
    struct Tls;
    std::unique_ptr<Tls> tls_;
    QByteArray received_;
    QByteArray serverName_;
};

class FakePeer {
public:
    using Script = std::function<void(PeerSocket&)>;

    explicit FakePeer(Script script);
    // On port 3306 of that numeric address (for one outside 127.0.0.200-249, such as ::1).
    FakePeer(const QByteArray& address, Script script);
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    QString host() const { return address_.host(); }
    // Waits for the script to end, then gives every byte the client sent.
    QByteArray received();

private:
    FakePeer(PeerAddress&& address, Script script);

    PeerAddress address_;
    QByteArray received_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// Packets of the protocol, as a server sends them.
namespace wire {

// The capability bit a greeting sets to offer TLS.
constexpr quint32 kClientSsl = 0x800;
// The 20-byte challenge every fake greeting carries.
QByteArray Nonce();
// A protocol-10 greeting of a MariaDB server that offers the given authentication plugin, and TLS
// when asked to, with the challenge Nonce().
QByteArray Greeting(const QByteArray& plugin = "mysql_native_password", bool offerTls = false);
QByteArray Ok();
QByteArray Error(int code, const QByteArray& state, const QByteArray& text);
QByteArray Eof();
// A request to answer the login again with another authentication plugin.
QByteArray AuthSwitch(const QByteArray& plugin, const QByteArray& data = {});
// A length-encoded string.
QByteArray String(const QByteArray& text);
// The definition of a result column with that name, of a type given by its protocol code.
constexpr char kVarString = char(0xFD), kLong = 3;
QByteArray Column(const QByteArray& name, char type = kVarString);

// The client's answer to the greeting, taken apart.
struct LoginReply {
    quint32 capabilities = 0;
    QByteArray user, authData;
    bool asksForTls() const { return capabilities & kClientSsl; }
};
// A TLS request is the capability part of a reply alone.
LoginReply ParseLoginReply(const QByteArray& payload);

// How the rows of a result are framed in the protocol the client chose for its statement.
struct Rows {
    bool binary;
    // A row of one column: the binary protocol puts a header byte and a NULL bitmap in front.
    QByteArray row(const QByteArray& value) const { return binary ? QByteArray("\0\0", 2) + value : value; }
};
// Answers the client's next statement with the head of a result of one VARCHAR column, in the
// text protocol (COM_QUERY) or the binary one (COM_STMT_PREPARE, then COM_STMT_EXECUTE). The
// rows follow with sequence number 4.
Rows ResultHead(PeerSocket& s, const QByteArray& column = "c");

} // namespace wire
