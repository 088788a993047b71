#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <optional>

// What the command line asks of this start. Every field left alone means "as remembered, or
// as the application starts by default".
struct TWRCDUStartOptions {
    // The drawing scale of the window (0.75 draws the CDU at 576 x 768).
    std::optional<double> scale;
    bool fullscreen = false;
    bool screenOnly = false;
    bool noKeyboard = false;
    // A simulator to call at once: its address in network order and, when given, its port.
    std::optional<uint32_t> callAddress;
    std::optional<uint32_t> callPort;
    // Where every datagram of the active target is recorded; empty records nothing.
    QString recordPath;
    // Serve the browser CDU on this TCP port.
    std::optional<quint16> servePort;
};

// Reads the command line with QCommandLineParser. It needs no display, so --help, --version and
// mistakes are answered before the window system is touched. Every option lives in one table in
// TWRCDUCommandLine.cpp: a new option is one row there and one field above.
class TWRCDUCommandLine {
public:
    enum class Outcome {
        Run, // start the application with `options`
        Exit, // print `text` and end with `exitCode`, opening no window
    };

    struct Result {
        Outcome outcome = Outcome::Run;
        TWRCDUStartOptions options;
        // For Exit: what to print, on standard output for exit code 0, else on standard error.
        QString text;
        int exitCode = 0;
    };

    // The status of a command line the application cannot follow.
    static constexpr int usageExitCode = 2;

    // `arguments` starts with the program's name, as QCoreApplication::arguments() does.
    static Result parse(const QStringList &arguments);
    // The --help text.
    static QString helpText();
};
