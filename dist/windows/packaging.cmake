# The Windows installer (NSIS) and a zip of the same folder, for those who would rather unpack it.
# Included by dist/packaging.cmake, which names the package. scripts/windows-package builds both;
# scripts/check-windows-package tries the installer as a user's machine meets it.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_VENDOR "The sql team")

# Into Program Files\sql, for every user of the machine (the installer asks for administrator
# rights). The registry key is the program's name without the version, so that installing a newer
# version finds the older one and uninstalls it first.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sql)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY sql)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for a 64-bit program: it writes to the 64-bit Program Files and registry
# without redirection, and runs where only 64-bit Windows programs run (Wine without its 32-bit
# half).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")

# The Start-menu folder "sql" with the program and the uninstaller; Add/Remove Programs lists it
# with the program's icon.
set(CPACK_PACKAGE_EXECUTABLES sql sql)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_PACKAGE_NAME sql)
set(CPACK_NSIS_DISPLAY_NAME sql)
set(CPACK_NSIS_INSTALLED_ICON_NAME sql.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/dist/windows/sql.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/dist/windows/sql.ico)
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_NSIS_CONTACT "sql-team@lanternfen.org")
# Nothing to agree to before installing: without this CPack shows a placeholder licence.
set(CPACK_NSIS_LICENSE_PAGE "; no licence page")
# CPack's uninstaller removes the program's key under the vendor's but leaves the vendor's key
# itself behind, empty. This hook runs after that removal.
set(CPACK_NSIS_DELETE_ICONS_EXTRA "  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"")
# Written into CPack's configuration as they are here, not read again as CMake code there.
set(CPACK_VERBATIM_VARIABLES ON)
