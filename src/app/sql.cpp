// The program's entry: the application object, the main window, the message loop.
#include "application.h"
#include "sql_adm.h"

#ifdef Q_OS_WIN
#include <QDir>
#endif

namespace {

// On Windows the library loads an authentication plugin from the folder in MARIADB_PLUGIN_DIR,
// and without one by its bare name, which Windows also looks for along PATH and in the current
// folder: a server naming a plugin could then have a stray DLL loaded. The installer puts the
// plugins into a folder beside the program; point the library there unless the user chose one.
void UseShippedPlugins()
{
#ifdef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("MARIADB_PLUGIN_DIR"))
        qputenv("MARIADB_PLUGIN_DIR",
                QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/plugin").toLocal8Bit());
#endif
}

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    UseShippedPlugins();
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
