/*
 * Runs the fmc-sim binary as a child process for one test, with --no-multicast put before the
 * test's arguments and its standard error forwarded. Tests read its standard output line by line
 * through waitForLine or printed. The destructor sends SIGTERM and expects a normal exit with code
 * 0.
 */
#include "fmc_sim_process.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

FmcSimProcess::FmcSimProcess(const QStringList &arguments)
{
    process_.setProgram(FMC_SIM_PATH);
    process_.setArguments(QStringList {"--no-multicast"} + arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(waitMs));
}

FmcSimProcess::~FmcSimProcess()
{
    process_.terminate();
    EXPECT_TRUE(process_.waitForFinished(waitMs));
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0);
}

QByteArray FmcSimProcess::waitForLine(const QByteArray &prefix)
{
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        // Blocks for at most the time left, so the total wait stays near waitMs.
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    ADD_FAILURE() << "fmc-sim printed no line starting with " << prefix.constData();
    return {};
}

bool FmcSimProcess::printed(const QByteArray &prefix)
{
    // A zero wait pulls in output that is already there without blocking; lines read here are used
    // up, just as waitForLine uses up the lines it passes over.
    process_.waitForReadyRead(0);
    while (process_.canReadLine())
        if (process_.readLine().startsWith(prefix))
            return true;
    return false;
}
