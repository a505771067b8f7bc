#pragma once

#include <QByteArray>

// The library never names the server in its TLS handshakes; proxies that route sessions by that
// name (SNI) refuse them. While a Scope lives, handshakes the library begins on the same thread
// announce its name.
namespace tls_server_name {

class Scope {
public:
    // An empty name announces none.
    explicit Scope(QByteArray name);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    QByteArray previous_;
};

} // namespace tls_server_name
