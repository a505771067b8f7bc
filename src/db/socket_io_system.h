#pragma once

#include "socket_io.h"

// The one system call of a socket wait, as each system has it.
namespace socket_io::system {

enum class Poll { Ready, TimedOut, Interrupted, Failed };

// timeoutMs < 0 waits without limit; when Ready, `occurred` holds the socket_io::Events that did.
Poll poll(my_socket socket, short events, int timeoutMs, short& occurred);

} // namespace socket_io::system
