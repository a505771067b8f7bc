#pragma once

#include <QByteArray>
#include <QString>

typedef struct st_mysql MYSQL;

namespace login {

struct Account {
    QString host; // as typed: empty means "localhost"
    QByteArray user, password, database;
    unsigned port;
};

// Opens a session: the host looked up (IPv4), the TCP connect without a time limit, every wait
// after it limited to 15 seconds, TLS when the server offers it, and only login methods that
// never hand the password to a stranger. Raises EDatabaseError in the connect failure forms.
MYSQL* open(const Account& account);

} // namespace login
