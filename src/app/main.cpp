// Remote CDU: a remote control display unit for flight-simulator FMCs.
#include "app/TWRCDUDelegate.h"
#include "appinfo/TWAPP.h"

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
    const QCommandLineOption record(
        "record", "Record the active simulator's datagrams to FILE (docs/recording.md).", "file");
    parser.addHelpOption();
    parser.addOption(record);
    parser.process(application);
    TWRCDUDelegate delegate;
    delegate.setRecordingPath(parser.value(record));
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
