#include "login_exchange.h"

#include <errmsg.h>

namespace login {

bool Exchange::connectFailed() const
{
    const unsigned code = mysql_errno(mysql_);
    return !connected_ && (code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_IPSOCK_ERROR);
}

} // namespace login
