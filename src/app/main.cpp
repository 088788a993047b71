// Remote CDU: a remote control display unit for flight-simulator FMCs.
#include "app/TWAPPDisplay.h"
#include "app/TWRCDUCommandLine.h"
#include "app/TWRCDUDelegate.h"
#include "appinfo/TWAPP.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

void nameApplication()
{
    // Where the remembered settings live.
    QCoreApplication::setOrganizationName(TWAPP::applicationName());
    QCoreApplication::setApplicationName(TWAPP::applicationName());
    QCoreApplication::setApplicationVersion(TWAPP::applicationVersionString());
}

} // namespace

int main(int argc, char **argv)
{
    TWRCDUCommandLine::Result start;
    QString program;
    {
        // The command line is read before anything needs a display, so --help, --version and
        // mistakes are answered without one.
        QCoreApplication reader(argc, argv);
        nameApplication();
        start = TWRCDUCommandLine::parse(QCoreApplication::arguments());
        program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    }
    if (start.outcome == TWRCDUCommandLine::Outcome::Exit) {
        std::fputs(start.text.toLocal8Bit().constData(), start.exitCode == 0 ? stdout : stderr);
        return start.exitCode;
    }
    if (!TWAPPDisplay::displayConfigured()) {
        std::fputs(TWAPPDisplay::missingDisplayLine(program).toLocal8Bit().constData(), stderr);
        return 1;
    }

    std::optional<TWAPPDisplay::StartupGuard> guard(std::in_place, program);
    QApplication application(argc, argv);
    guard.reset();
    nameApplication();
    // Desktops match the window to the installed entry and its icon by this name.
    QGuiApplication::setDesktopFileName(TWAPP::applicationBundleIdentifier());
#ifdef Q_OS_MACOS
    // There the application menu stays after the last window closes, so Quit remains reachable.
    QGuiApplication::setQuitOnLastWindowClosed(false);
#endif
    TWRCDUDelegate delegate(start.options);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
