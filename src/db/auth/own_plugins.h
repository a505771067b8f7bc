#pragma once

#include <vector>

typedef struct st_mysql MYSQL;

namespace auth {

// Registers this program's own client plugins in place of the library's plugins of the same names,
// once, before the library can load its own: caching_sha2_password, which sends the password
// itself only inside TLS and never asks the server for a key; and stand-ins for
// mysql_clear_password, dialog and sha256_password that send nothing. Returns the names whose
// own plugin is in place (a name the library had loaded already stays the library's).
std::vector<const char*> registerOwnPlugins(MYSQL* mysql);

} // namespace auth
