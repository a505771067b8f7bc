#pragma once

#include <QString>

// The system's error codes as the connect messages show them: Windows socket codes there, errno
// values elsewhere.
namespace system_codes {

#ifdef _WIN32
inline const QString kRefused = QStringLiteral("10061($274D)");
inline const QString kTimedOut = QStringLiteral("10060($274C)");
#else
inline const QString kRefused = QStringLiteral("111($6F)");
inline const QString kTimedOut = QStringLiteral("110($6E)");
#endif

} // namespace system_codes
