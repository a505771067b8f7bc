#include "tls_server_name.h"

#include <openssl/ssl.h>

#include <dlfcn.h>

#include <utility>

namespace {

thread_local QByteArray announced;

} // namespace

namespace tls_server_name {

Scope::Scope(QByteArray name) : previous_(std::exchange(announced, std::move(name))) {}

Scope::~Scope() { announced = std::move(previous_); }

} // namespace tls_server_name

// Stands in for OpenSSL's own for the library, which calls it to begin every handshake (and again
// while a non-blocking one goes on): the name goes in before the first message, then OpenSSL's
// does the work.
extern "C" int SSL_connect(SSL* ssl)
{
    using Connect = int (*)(SSL*);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "SSL_connect"));
    if (!announced.isEmpty() && SSL_in_before(ssl) && !SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name))
        SSL_set_tlsext_host_name(ssl, announced.constData());
    return next(ssl);
}
