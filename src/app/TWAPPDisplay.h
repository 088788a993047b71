#pragma once

#include <QString>

// Starting without a display. Qt's own answer is an abort that suggests reinstalling; the
// application says instead, in one line, that it needs a display and how to get one.
namespace TWAPPDisplay {

// The line to print, for the program of this name.
QString missingDisplayLine(const QString &programName);

// False when plainly no display is configured (neither QT_QPA_PLATFORM nor a DISPLAY or
// WAYLAND_DISPLAY on a system that needs one); true when one is worth trying.
bool displayConfigured();

// While it lives, a failure of Qt's window-system start-up prints the line and ends the process
// with status 1 instead of aborting; the start-up's warnings that lead to it are held back and
// shown only when the start-up succeeds after all.
class StartupGuard {
public:
    explicit StartupGuard(const QString &programName);
    ~StartupGuard();
    StartupGuard(const StartupGuard &) = delete;
    StartupGuard &operator=(const StartupGuard &) = delete;
};

} // namespace TWAPPDisplay
