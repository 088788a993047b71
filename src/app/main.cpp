// Remote CDU: a remote control display unit for flight-simulator FMCs.
#include "app/TWRCDUDelegate.h"
#include "appinfo/TWAPP.h"

#include "serve/TWServeServer.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Where the remembered settings live.
    QCoreApplication::setOrganizationName(TWAPP::applicationName());
    QCoreApplication::setApplicationName(TWAPP::applicationName());
    QCoreApplication::setApplicationVersion(TWAPP::applicationVersionString());
#ifdef Q_OS_MACOS
    // There the application menu stays after the last window closes, so Quit remains reachable.
    QGuiApplication::setQuitOnLastWindowClosed(false);
#endif
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption serve("serve",
        "Serve the CDU to browsers on the local network, on "
        "TCP port [PORT] (default 18400).");
    parser.addOption(serve);
    parser.addPositionalArgument("[PORT]", "The browser CDU's port, after --serve.");
    parser.process(application);
    TWRCDUDelegate delegate;
    delegate.applicationDidFinishLaunching();
    if (parser.isSet(serve)) {
        const quint16 port = parser.positionalArguments().value(0).toUShort();
        delegate.serveBrowsers(port ? port : TWServeServer::defaultPort);
    }
    return QApplication::exec();
}
