#include "tls_server_name.h"

// Schannel takes the name it announces and checks from the host the library connects to, which the
// login gives as an address: no name is announced, and nothing here can add one.
namespace tls_server_name {

Scope::Scope(QByteArray) {}

Scope::~Scope() = default;

} // namespace tls_server_name
