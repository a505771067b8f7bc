#include "own_plugins.h"

#include <mysql.h>
#ifdef _WIN32
#include <windows.h> // the plugin header takes HANDLE from it without including it
#endif
#include <mysql/plugin_auth.h>
#include <errmsg.h>

#include <QByteArray>
#include <QCryptographicHash>

#include "login_policy.h"

namespace auth {

namespace {

using login_policy::Refusal;

// The library's installed client_plugin.h includes headers the package does not ship, so the
// authentication plugin's layout is spelled here from the header's own parts.
constexpr int kAuthenticationPlugin = 2;
constexpr unsigned kAuthenticationInterface = 0x0100;
struct AuthenticationPlugin {
    MYSQL_CLIENT_PLUGIN_HEADER
    int (*authenticate_user)(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql);
};

constexpr int kNonceLength = 20;
// caching_sha2_password's replies after the scramble: the server's cache knew the account, or it
// wants the password itself.
constexpr unsigned char kFastAuthDone = 3, kFullAuthWanted = 4;

QByteArray sha256(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

// SHA256(password) XOR SHA256(SHA256(SHA256(password)) + nonce): proves the password to a server
// that keeps its double hash, and is worth nothing for another nonce.
QByteArray sha2Scramble(const QByteArray& password, const QByteArray& nonce)
{
    QByteArray proof = sha256(password);
    const QByteArray mask = sha256(sha256(proof) + nonce);
    for (qsizetype i = 0; i < proof.size(); ++i)
        proof[i] = char(proof[i] ^ mask[i]);
    return proof;
}

int writeBytes(MYSQL_PLUGIN_VIO* vio, const QByteArray& bytes)
{
    return vio->write_packet(vio, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
}

int cachingSha2(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    unsigned char* packet = nullptr;
    int length = vio->read_packet(vio, &packet);
    if (length < 0)
        return CR_ERROR;
    if (length != kNonceLength + 1)
        return CR_SERVER_HANDSHAKE_ERR;
    const QByteArray password(mysql->passwd ? mysql->passwd : "");
    if (password.isEmpty())
        return vio->write_packet(vio, nullptr, 0) ? CR_ERROR : CR_OK;
    if (writeBytes(vio, sha2Scramble(password, QByteArray(reinterpret_cast<const char*>(packet), kNonceLength))))
        return CR_ERROR;
    // An error, or a switch to another method, is the library's to handle from here.
    length = vio->read_packet(vio, &packet);
    if (length != 1)
        return CR_ERROR;
    if (packet[0] == kFastAuthDone)
        return CR_OK;
    if (packet[0] != kFullAuthWanted)
        return CR_ERROR;
    // The password itself goes only where nobody in between can read it. Without TLS the server
    // would offer an RSA key of its own choosing, which anyone in between could replace.
    if (!mysql_get_ssl_cipher(mysql)) {
        login_policy::refuse(Refusal::PasswordOverPlainConnection);
        return CR_ERROR;
    }
    return writeBytes(vio, password + '\0') ? CR_ERROR : CR_OK;
}

template <Refusal refusal>
int refuseWithoutSending(MYSQL_PLUGIN_VIO*, MYSQL*)
{
    login_policy::refuse(refusal);
    return CR_ERROR;
}

constexpr AuthenticationPlugin plugin(const char* name, const char* description,
                                                       int (*authenticate)(MYSQL_PLUGIN_VIO*, MYSQL*))
{
    return {kAuthenticationPlugin, kAuthenticationInterface, name,
            "sql workbench", description, {1, 0, 0}, "GPL", nullptr, nullptr, nullptr, nullptr, authenticate};
}

AuthenticationPlugin ownPlugins[] = {
    plugin("caching_sha2_password", "SHA-256 scramble; the password itself only inside TLS", cachingSha2),
    plugin("mysql_clear_password", "Refuses to send the password", refuseWithoutSending<Refusal::ClearText>),
    plugin("dialog", "Refuses to send the password", refuseWithoutSending<Refusal::Dialog>),
    plugin("sha256_password", "Refuses to send the password", refuseWithoutSending<Refusal::ServerKey>),
};

} // namespace

std::vector<const char*> registerOwnPlugins(MYSQL* mysql)
{
    std::vector<const char*> inPlace;
    for (auto& own : ownPlugins) {
        auto* generic = reinterpret_cast<st_mysql_client_plugin*>(&own);
        if (mysql_client_register_plugin(mysql, generic) == generic)
            inPlace.push_back(own.name);
    }
    return inPlace;
}

} // namespace auth
