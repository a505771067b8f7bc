#pragma once

#include <QString>

// The texts of failures met while talking to the server, for the login and for statements alike.
namespace error_text {

bool isClientError(unsigned code);
QString lostConnection();
QString malformedReply();
// A server error as CR LF, "#" and the state where the server sent one, and its text as it came;
// a failure of the library itself in the library's words, a broken connection in the words of the
// login's own time-out.
QString fromLibrary(unsigned code, const char* sqlstate, const char* error, bool stateSent);

} // namespace error_text
