#include "fake_peer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#endif

#include <stdexcept>

namespace {

// The few socket calls that differ between the systems.
#ifdef _WIN32
// Winsock serves a process only once started; the client library starts it too, later.
const bool winsockStarted = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
void closeSocket(int fd) { closesocket(SOCKET(fd)); }
void setPatience(int fd, int ms)
{
    const DWORD patience = DWORD(ms);
    setsockopt(SOCKET(fd), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience), sizeof patience);
}
bool readable(int fd, int waitMs)
{
    WSAPOLLFD p{SOCKET(fd), POLLRDNORM, 0};
    return WSAPoll(&p, 1, waitMs) == 1;
}
bool patienceRanOut() { return WSAGetLastError() == WSAETIMEDOUT; }
constexpr int kNoSignal = 0;
// On Windows, reusing an address lets another socket take a bound port over; a listener needs no reuse there.
constexpr bool kReuseListeningAddress = false;
#else
void closeSocket(int fd) { close(fd); }
void setPatience(int fd, int ms)
{
    // Only whole seconds are kept, so 60000 ms gives a 60 s receive timeout.
    const timeval patience{ms / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}
bool readable(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, waitMs) == 1;
}
// A receive that hit SO_RCVTIMEO fails with EAGAIN or EWOULDBLOCK, which is how a timeout is told
// apart from a reset.
bool patienceRanOut() { return errno == EAGAIN || errno == EWOULDBLOCK; }
// MSG_NOSIGNAL keeps a send to a client that has already closed from raising SIGPIPE and ending
// the test process.
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr bool kReuseListeningAddress = true;
#endif

// Fifty loopback addresses are tried in turn, so several peers can each hold port 3306 at once.
constexpr int kFirstAddress = 200, kLastAddress = 249;
// How long the peer waits for its client to connect or to speak before it gives up.
constexpr int kPatienceMs = 60000;

// Writes the low bytes of value, least significant first: 0x010203 with 3 bytes gives 03 02 01.
QByteArray littleEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i) & 0xFF);
    return out;
}

// Bytes past the end of the array count as zero, so a short payload gives a partial value instead
// of an out-of-range read.
quint32 readLittleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size && at + i < bytes.size(); ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

#ifndef _WIN32
// One self-signed certificate for every fake peer of the process: the client verifies nothing.
SSL_CTX* tlsContext()
{
    // Built on first use and kept for the life of the process; a setup failure throws from that
    // first call.
    static SSL_CTX* const context = [] {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fake peer"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        SSL_CTX* made = SSL_CTX_new(TLS_server_method());
        if (!made || SSL_CTX_use_certificate(made, certificate) != 1 || SSL_CTX_use_PrivateKey(made, key) != 1)
            throw std::runtime_error("fake peer: cannot set up TLS");
        // The context takes its own references to the certificate and key, so the local ones can
        // be freed once installed.
        X509_free(certificate);
        EVP_PKEY_free(key);
        return made;
    }();
    return context;
}

#endif

} // namespace

namespace {

// Port 3306 of a numeric address, IPv4 or IPv6.
sockaddr_storage port3306(const QByteArray& address, socklen_t& size)
{
    // Tries IPv4 first, then IPv6; size receives the length that bind or connect needs for the
    // family found.
    sockaddr_storage a{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
    if (inet_pton(AF_INET, address.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(3306);
        size = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(3306);
        size = sizeof *v6;
    } else {
        throw std::invalid_argument("not a numeric address: " + address.toStdString());
    }
    return a;
}

// A socket bound to port 3306 of the address, listening unless refusing; -1 when it is taken.
int bound(const QByteArray& address, int backlog)
{
    socklen_t size = 0;
    const sockaddr_storage a = port3306(address, size);
    const int fd = int(socket(a.ss_family, SOCK_STREAM, 0));
    // A refusing address must stay bound by this process alone: another one could bind it
    // too, reusing the address, and listen on it.
    const int reuse = backlog != PeerAddress::kRefusing && kReuseListeningAddress ? 1 : 0;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    // A refusing socket is bound but never listened on, so it holds the port while connection
    // attempts find no listener.
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), size) == 0
        && (backlog == PeerAddress::kRefusing || listen(fd, backlog) == 0))
        return fd;
    if (fd >= 0)
        closeSocket(fd);
    return -1;
}

} // namespace

PeerAddress::PeerAddress(int backlog)
{
    // Stops at the first address that binds; host_ is set in the same pass, so it names that
    // address.
    for (int n = kFirstAddress; n <= kLastAddress && fd_ < 0; ++n) {
        const QByteArray address = "127.0.0." + QByteArray::number(n);
        fd_ = bound(address, backlog);
        host_ = QString::fromLatin1(address);
    }
    if (fd_ < 0)
        throw std::runtime_error("no free loopback address for a fake peer");
}

PeerAddress::PeerAddress(int backlog, const QByteArray& address)
    : fd_(bound(address, backlog)), host_(QString::fromLatin1(address))
{
    if (fd_ < 0)
        throw std::runtime_error("port 3306 of " + address.toStdString() + " cannot be bound");
}

PeerAddress::~PeerAddress()
{
    if (fd_ >= 0)
        closeSocket(fd_);
}

// The listener never accepts this connection, so it waits in the backlog. The caller owns the
// returned descriptor and closes it with closeClient. Against a refusing address the connect fails
// and this throws.
int PeerAddress::connectWithoutAccept() const
{
    socklen_t size = 0;
    const sockaddr_storage a = port3306(host_.toLatin1(), size);
    const int client = int(socket(a.ss_family, SOCK_STREAM, 0));
    if (::connect(client, reinterpret_cast<const sockaddr*>(&a), size) != 0)
        throw std::runtime_error("cannot connect to the fake peer");
    return client;
}

// A listening socket turns readable when a connection is pending, so this tells whether accept
// would return at once.
bool PeerAddress::anyoneWaiting(int waitMs) const { return readable(fd_, waitMs); }

int PeerAddress::acceptOne() const { return int(accept(fd_, nullptr, nullptr)); }

void PeerAddress::closeClient(int fd) { closeSocket(fd); }

#ifdef _WIN32
struct PeerSocket::Tls {};
#else
struct PeerSocket::Tls {
    SSL* ssl;
    ~Tls() { SSL_free(ssl); }
};
#endif

PeerSocket::PeerSocket(int fd) : fd_(fd)
{
    // Every wait for the client ends after the peer's patience, TLS handshake included.
    setPatience(fd_, kPatienceMs);
}

PeerSocket::~PeerSocket() = default;

void PeerSocket::send(const QByteArray& bytes)
{
    // The client may have given up already; what it does not read does not matter then.
#ifndef _WIN32
    if (tls_) {
        (void)SSL_write(tls_->ssl, bytes.constData(), int(bytes.size()));
        return;
    }
#endif
    (void)::send(fd_, bytes.constData(), int(bytes.size()), kNoSignal);
}

qsizetype PeerSocket::receiveSome(char* to, qsizetype n)
{
#ifdef _WIN32
    const qsizetype got = recv(SOCKET(fd_), to, int(n), 0);
#else
    // After startTls every read goes through SSL_read, so received_ holds decrypted bytes, not TLS
    // records.
    const qsizetype got = tls_ ? SSL_read(tls_->ssl, to, int(n)) : recv(fd_, to, std::size_t(n), 0);
#endif
    // Bytes are kept even when the packet they belong to ends up incomplete.
    if (got > 0)
        received_.append(to, got);
    return got;
}

bool PeerSocket::readExactly(char* to, qsizetype n)
{
    while (n > 0) {
        const qsizetype got = receiveSome(to, n);
        // Zero means the client closed; a negative value means an error or the timeout. Both count
        // as failure.
        if (got <= 0)
            return false;
        to += got;
        n -= got;
    }
    return true;
}

QByteArray PeerSocket::readPacket()
{
    unsigned char head[4];
    if (!readExactly(reinterpret_cast<char*>(head), 4))
        return {};
    // Three little-endian length bytes; the sequence byte head[3] is ignored. A header of 05 00 00
    // 01 reads a 5-byte payload. An empty result stands for both a failed read and a zero-length
    // packet.
    QByteArray payload(head[0] | head[1] << 8 | head[2] << 16, Qt::Uninitialized);
    return readExactly(payload.data(), payload.size()) ? payload : QByteArray();
}

bool PeerSocket::holdUntilClosed()
{
    char buffer[4096];
    for (;;) {
        const qsizetype got = receiveSome(buffer, sizeof buffer);
        if (got == 0)
            return true;
        // A timeout gives false; any other error, such as a reset, counts as the client having
        // closed.
        if (got < 0)
            return !patienceRanOut();
    }
}

#ifdef _WIN32
bool PeerSocket::startTls() { return false; }
#else
bool PeerSocket::startTls()
{
    tls_.reset(new Tls{SSL_new(tlsContext())});
    SSL_set_fd(tls_->ssl, fd_);
    // The handshake reads under the same receive timeout, so a client that never starts TLS makes
    // this fail after the peer's patience runs out.
    if (SSL_accept(tls_->ssl) == 1) {
        if (const char* name = SSL_get_servername(tls_->ssl, TLSEXT_NAMETYPE_host_name))
            serverName_ = name;
        return true;
    }
    // Empties OpenSSL's per-thread error queue so a failed handshake leaves no stale error for
    // later calls.
    ERR_clear_error();
    return false;
}
#endif

QByteArray PeerSocket::Packet(int sequence, const QByteArray& payload)
{
    // Payload "ab" with sequence 0 gives 02 00 00 00 61 62.
    return littleEndian(quint64(payload.size()), 3) + char(sequence) + payload;
}

FakePeer::FakePeer(Script script) : FakePeer(PeerAddress(1), std::move(script)) {}

FakePeer::FakePeer(const QByteArray& address, Script script) : FakePeer(PeerAddress(1, address), std::move(script)) {}

FakePeer::FakePeer(PeerAddress&& address, Script script) : address_(std::move(address))
{
    thread_ = std::thread([this, script = std::move(script)] {
        // Waits in short steps, so that a peer no client came to ends soon when it is dropped.
        constexpr int kStepMs = 20;
        int waited = 0;
        // With 20 ms steps, up to 3000 polls fit in the 60 s patience. stopping_ is checked only
        // here, so once a script has started it runs to its end.
        for (; !address_.anyoneWaiting(kStepMs); waited += kStepMs)
            if (stopping_ || waited >= kPatienceMs)
                return;
        const int client = address_.acceptOne();
        if (client < 0)
            return;
        {
            // The PeerSocket and any TLS state it holds are destroyed at the end of this block,
            // before the descriptor itself is closed.
            PeerSocket socket(client);
            script(socket);
            received_ = socket.received();
        }
        PeerAddress::closeClient(client);
    });
}

FakePeer::~FakePeer()
{
    // Lets a peer that no client reached return within one step; a running script is still waited
    // for.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

QByteArray FakePeer::received()
{
    // Joining first makes the thread's write to received_ visible. This blocks until the script
    // ends or the peer gives up, and gives an empty array if no client came.
    if (thread_.joinable())
        thread_.join();
    return received_;
}

namespace wire {

// Twenty bytes of authentication data; the greeting sends the first 8 and the last 12 as separate
// fields.
QByteArray Nonce() { return "abcdefghijklmnopqrst"; }

QByteArray Greeting(const QByteArray& plugin, bool offerTls)
{
    // Without TLS this is 0xBA20F, so 0xA20F goes into the lower capability word and 0x000B into
    // the upper one.
    const quint32 capabilities = 0x1 | 0x2 | 0x4 | 0x8  // long password, found rows, long flag, with db
                                 | 0x200 | 0x2000 | 0x8000   // 4.1 protocol, transactions, 4.1 auth
                                 | 0x10000 | 0x20000 | 0x80000 // multi statements and results, plugin auth
                                 | (offerTls ? kClientSsl : 0);
    // The length byte 21 counts the 8 plus 12 nonce bytes and the terminator after the second
    // part.
    return QByteArray(1, 10) + QByteArray("5.5.5-10.11.0-MariaDB-fake") + '\0' + littleEndian(42, 4)
        + Nonce().left(8) + '\0' + littleEndian(capabilities & 0xFFFF, 2) + char(45) + littleEndian(2, 2)
        + littleEndian(capabilities >> 16, 2) + char(21) + QByteArray(10, '\0') + Nonce().mid(8) + '\0' + plugin
        + '\0';
}

// Header 00, zero affected rows and insert id, a two-byte status, then no warnings. The explicit
// length 7 is needed because a plain literal would stop at its first NUL.
QByteArray Ok() { return QByteArray("\0\0\0\2\0\0\0", 7); }

QByteArray Error(int code, const QByteArray& state, const QByteArray& text)
{
    // The state is inserted as given, with no length check, between '#' and the text.
    return char(0xFF) + littleEndian(quint64(code), 2) + '#' + state + text;
}

QByteArray Eof() { return QByteArray("\xFE\0\0\2\0", 5); }

// The plugin name is NUL-terminated; the data follows without a terminator.
QByteArray AuthSwitch(const QByteArray& plugin, const QByteArray& data) { return char(0xFE) + plugin + '\0' + data; }

QByteArray String(const QByteArray& text)
{
    // A single length byte works only below 251, because 0xFB and above mark longer length
    // encodings in the protocol.
    Q_ASSERT(text.size() < 251);
    return char(text.size()) + text;
}

QByteArray Column(const QByteArray& name, char type)
{
    // The name is sent both as the column name and as its original name. 0x0C counts the 12 fixed
    // bytes that follow: 2 character set, 4 length, 1 type, 2 flags, 1 decimals and 2 filler.
    return String("def") + String("") + String("") + String("") + String(name) + String(name) + char(0x0C)
        + littleEndian(45, 2) + littleEndian(255, 4) + type + littleEndian(0, 2) + char(0)
        + littleEndian(0, 2);
}

LoginReply ParseLoginReply(const QByteArray& payload)
{
    // capabilities, packet size, character set and 23 reserved bytes; then the user name and the
    // authentication data with a one-byte length (the fake greetings offer nothing longer).
    LoginReply reply;
    reply.capabilities = readLittleEndian(payload, 0, 4);
    // Capabilities 4, packet size 4, character set 1 and 23 reserved bytes make 32. A payload no
    // longer than that yields only the capabilities.
    constexpr qsizetype kFixedPart = 32;
    if (payload.size() <= kFixedPart)
        return reply;
    const qsizetype userEnd = payload.indexOf('\0', kFixedPart);
    reply.user = payload.mid(kFixedPart, userEnd - kFixedPart);
    if (userEnd >= 0 && userEnd + 1 < payload.size())
        reply.authData = payload.mid(userEnd + 2, quint8(payload[userEnd + 1]));
    return reply;
}

Rows ResultHead(PeerSocket& s, const QByteArray& column)
{
    // In the protocol, 0x16 opens a prepared statement, so the peer answers it as a prepare and
    // reads the execute before sending the result head.
    const bool binary = s.readPacket().startsWith(char(0x16));
    if (binary) {
        s.sendPacket(1, QByteArray("\0\1\0\0\0\1\0\0\0\0\0\0", 12)); // statement 1: one column, no parameters
        s.sendPacket(2, Column(column));
        s.sendPacket(3, Eof());
        s.readPacket(); // the execute
    }
    // Each reply restarts at sequence 1 after the client's command. The head is a column count of
    // 1, the column's definition and an EOF.
    s.sendPacket(1, QByteArray(1, 1));
    s.sendPacket(2, Column(column));
    s.sendPacket(3, Eof());
    // The flag tells the caller whether the prepared path was taken.
    return {binary};
}

} // namespace wire
