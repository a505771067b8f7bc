#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

typedef struct st_mysql MYSQL;

namespace login {

struct Account {
    QString host; // as typed: empty means "localhost"; see host_text for the forms it takes
    QByteArray user, password, database;
    unsigned port; // unless the host text carries one
    // The server name a TLS handshake announces; unset: the one the host text gives (serverName).
    std::optional<QByteArray> serverName;
};

// Opens a session: the host's addresses tried in turn, each TCP connect without a time limit
// (2 seconds while further addresses remain), every wait after it limited to 15 seconds, TLS
// when the server offers it, and only login methods that never hand the password to a stranger.
// Raises EDatabaseError in the connect failure forms, naming the host text as typed.
MYSQL* open(const Account& account);

// The name a TLS handshake to this host text announces: a typed name, none for an address.
QByteArray serverName(const QString& host);

// Looks a name up: its addresses in numeric form, in the resolver's order. Unset, the system's
// resolver; tests put one of their own, since they cannot edit the machine's host table.
using Resolver = std::function<std::vector<QByteArray>(const QByteArray& name)>;
void setResolver(Resolver resolver);

} // namespace login
