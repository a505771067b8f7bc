#include "socket_io.h"
#include "socket_io_system.h"

#include <winsock2.h>

namespace socket_io {

void shutDown(my_socket socket) { shutdown(socket, SD_BOTH); }

int timedOutCode() { return WSAETIMEDOUT; }

system::Poll system::poll(my_socket socket, short events, int timeoutMs, short& occurred)
{
    // WSAPoll knows no urgent data (asked for, it fails); the library only wants it beside reading.
    WSAPOLLFD p{socket, short((events & kReadable ? POLLRDNORM : 0) | (events & kWritable ? POLLWRNORM : 0)), 0};
    const int ready = WSAPoll(&p, 1, timeoutMs);
    if (ready < 0)
        return WSAGetLastError() == WSAEINTR ? Poll::Interrupted : Poll::Failed;
    if (ready == 0)
        return Poll::TimedOut;
    occurred = short((p.revents & POLLRDNORM ? kReadable : 0) | (p.revents & POLLWRNORM ? kWritable : 0)
                     | (p.revents & (POLLERR | POLLHUP | POLLNVAL) ? kFailed : 0));
    return Poll::Ready;
}

} // namespace socket_io
