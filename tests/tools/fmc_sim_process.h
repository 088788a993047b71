#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// The simulator stand-in as a child process, announcing to no multicast group. Ended with
// SIGTERM, after which it must exit cleanly.
class FmcSimProcess {
public:
    static constexpr int waitMs = 10'000;

    explicit FmcSimProcess(const QStringList &arguments);
    ~FmcSimProcess();
    FmcSimProcess(const FmcSimProcess &) = delete;
    FmcSimProcess &operator=(const FmcSimProcess &) = delete;

    // The next line printed that starts with the prefix; lines before it are passed over.
    QByteArray waitForLine(const QByteArray &prefix);
    // Whether such a line has been printed by now, without waiting.
    bool printed(const QByteArray &prefix);

private:
    QProcess process_;
};
