#pragma once

#include <QString>

typedef struct st_mysql MYSQL;

// What the login allows: which login methods answer the server, when TLS is used, and what the
// user is told when the server asks for the password in a form that a stranger could read.
namespace login_policy {

// The ways a server can ask for the password that the login turns down without sending it.
enum class Refusal {
    None,
    PasswordOverPlainConnection, // caching_sha2_password's full authentication without TLS
    ClearText,                   // mysql_clear_password
    Dialog,                      // dialog: a prompt answered with the password as typed
    ServerKey,                   // sha256_password: the password under a key the server hands over
    UnknownMethod,               // any method this program has no answer for
};

// Prepares a fresh handle: TLS whenever the server offers it, and only the login methods that
// never hand the password to a stranger.
void apply(MYSQL* mysql);

// Called by the program's own login methods when they turn the server's request down; the login
// reads it back with takeRefusal() once the connect has failed. One login at a time per thread.
void refuse(Refusal refusal);
Refusal takeRefusal();

// The error box's text for a refusal: what the server asked for, that the password was not sent,
// and what would work.
QString message(Refusal refusal);

} // namespace login_policy
