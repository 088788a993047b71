// Remote CDU: a remote control display unit for flight-simulator FMCs.
#include "app/TWRCDUDelegate.h"
#include "appinfo/TWAPP.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Where the remembered settings live.
    QCoreApplication::setOrganizationName(TWAPP::applicationName());
    QCoreApplication::setApplicationName(TWAPP::applicationName());
    QCoreApplication::setApplicationVersion(TWAPP::applicationVersionString());
    // Desktops match the window to the installed entry and its icon by this name.
    QGuiApplication::setDesktopFileName(TWAPP::applicationBundleIdentifier());
#ifdef Q_OS_MACOS
    // There the application menu stays after the last window closes, so Quit remains reachable.
    QGuiApplication::setQuitOnLastWindowClosed(false);
#endif
    TWRCDUDelegate delegate;
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
