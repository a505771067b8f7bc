# The packages: the client alone (the tests' and the demo's servers are not part of it), made by
# CPack from the install rules; `cpack` in a build tree makes them. On Linux a Debian package
# (scripts/package), on Windows an installer and a zip (scripts/windows-package, with the settings
# of dist/windows/packaging.cmake).
set(CPACK_PACKAGE_NAME sql)
set(CPACK_PACKAGE_CONTACT "The sql team <sql-team@lanternfen.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-window client for MySQL and MariaDB servers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Connect to a server with a host, an account and a password, pick a database\n"
  "and a table to see all of its rows, and run any statement typed into the\n"
  "editor. Buttons write select, insert and delete statements for the selected\n"
  "table. The program stores nothing: no settings, no history, no files.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://lanternfen.org/sql/)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# Users get stripped binaries; the build tree keeps its debug information.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/packaging.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION database)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The library packages the program links against (Qt 6 Widgets, libmariadb3, ...) are read from
  # the binary itself, so the dependency line follows the build instead of a hand-kept list.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Debian wants the usual modes whatever the builder's umask is.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

include(CPack)
