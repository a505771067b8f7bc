#include "error_text.h"

#include <errmsg.h>

namespace error_text {

bool isClientError(unsigned code)
{
    return (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) || (code >= CER_MIN_ERROR && code <= CER_MAX_ERROR);
}

QString lostConnection() { return QStringLiteral("Lost connection to MySQL server during query"); }
QString malformedReply() { return QStringLiteral("Received malformed packet"); }

QString fromLibrary(unsigned code, const char* sqlstate, const char* error, bool stateSent)
{
    if (code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST_EXTENDED)
        return lostConnection();
    // A reply the library could not take apart: a row value running past its packet comes as
    // "unknown error", too few column definitions with no error code at all.
    if (code == 0 || code == CR_UNKNOWN_ERROR)
        return malformedReply();
    const QString text = QString::fromUtf8(error);
    if (isClientError(code))
        return text;
    QString message = QStringLiteral("\r\n");
    if (stateSent)
        message += QLatin1Char('#') + QLatin1String(sqlstate);
    return message + text;
}

} // namespace error_text
