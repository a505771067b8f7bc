/*
 * Maps socket_io's events to poll(2) flags and back for one socket, and shuts a socket down in
 * both directions. EINTR is reported as Interrupted, so the caller waits again.
 */
#include "socket_io.h"
#include "socket_io_system.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace socket_io {

void shutDown(my_socket socket) { shutdown(socket, SHUT_RDWR); }

int timedOutCode() { return ETIMEDOUT; }

system::Poll system::poll(my_socket socket, short events, int timeoutMs, short& occurred)
{
    pollfd p{socket, short((events & kReadable ? POLLIN : 0) | (events & kWritable ? POLLOUT : 0)
                           | (events & kUrgent ? POLLPRI : 0)), 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0)
        return errno == EINTR ? Poll::Interrupted : Poll::Failed;
    if (ready == 0)
        return Poll::TimedOut;
    // POLLERR and POLLHUP come back even when not asked for, and both become kFailed.
    occurred = short((p.revents & POLLIN ? kReadable : 0) | (p.revents & POLLOUT ? kWritable : 0)
                     | (p.revents & POLLPRI ? kUrgent : 0) | (p.revents & (POLLERR | POLLHUP) ? kFailed : 0));
    return Poll::Ready;
}

} // namespace socket_io
