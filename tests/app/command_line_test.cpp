// The command line: what each option asks for, what is refused, and the real program's answers
// with no display at all.
#include "app/TWRCDUCommandLine.h"
#include "appinfo/TWAPP.h"
#include "menu/TWRCDUCallEntry.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

using Outcome = TWRCDUCommandLine::Outcome;

// The parser takes the argument list as the process receives it, with the program name first, so
// each case is given one.
TWRCDUCommandLine::Result parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("remote-cdu"));
    return TWRCDUCommandLine::parse(arguments);
}

TEST(CommandLine, NoOptionsStartsAsRemembered)
{
    const auto result = parse({});
    // With no options every start option stays unset.
    ASSERT_EQ(result.outcome, Outcome::Run);
    EXPECT_FALSE(result.options.scale);
    EXPECT_FALSE(result.options.fullscreen);
    EXPECT_FALSE(result.options.screenOnly);
    EXPECT_FALSE(result.options.noKeyboard);
    EXPECT_FALSE(result.options.callAddress);
}

TEST(CommandLine, OptionsGoIntoTheStartOptions)
{
    // The expected address comes from the same parser the CALL entry uses. It is dereferenced
    // because these literals are known to parse.
    const auto address = [](const char *text) { return *TWRCDUCallEntry::parseAddress(text); };
    const auto result = parse({QStringLiteral("--scale"), QStringLiteral("1.5"),
        QStringLiteral("--fullscreen"), QStringLiteral("--screen-only"),
        QStringLiteral("--no-keyboard"), QStringLiteral("--call=192.168.1.20:49000")});
    ASSERT_EQ(result.outcome, Outcome::Run) << result.text.toStdString();
    EXPECT_EQ(result.options.scale, 1.5);
    EXPECT_TRUE(result.options.fullscreen);
    EXPECT_TRUE(result.options.screenOnly);
    EXPECT_TRUE(result.options.noKeyboard);
    EXPECT_EQ(result.options.callAddress, address("192.168.1.20"));
    EXPECT_EQ(result.options.callPort, 49000u);

    // The value of --call may also be the next argument. An address with no ":PORT" leaves
    // callPort unset.
    const auto portless = parse({QStringLiteral("--call"), QStringLiteral("10.0.0.7")});
    ASSERT_EQ(portless.outcome, Outcome::Run);
    EXPECT_EQ(portless.options.callAddress, address("10.0.0.7"));
    EXPECT_FALSE(portless.options.callPort) << "the CALL page's own port stays";

    const auto recordAndServe = parse({QStringLiteral("--record"), QStringLiteral("/tmp/a.rec"),
        QStringLiteral("--serve"), QStringLiteral("18500")});
    ASSERT_EQ(recordAndServe.outcome, Outcome::Run) << recordAndServe.text.toStdString();
    EXPECT_EQ(recordAndServe.options.recordPath, "/tmp/a.rec");
    EXPECT_EQ(recordAndServe.options.servePort, 18500);
    // --serve with no number after it takes port 18400. Without --serve the port stays unset, so
    // nothing is served.
    EXPECT_EQ(parse({QStringLiteral("--serve")}).options.servePort, 18400) << "its usual port";
    EXPECT_FALSE(parse({}).options.servePort) << "off unless asked for";
}

TEST(CommandLine, HelpAndVersionAnswerAndEndWithZero)
{
    const auto help = parse({QStringLiteral("--help")});
    ASSERT_EQ(help.outcome, Outcome::Exit);
    EXPECT_EQ(help.exitCode, 0);
    // The help text must name every option, together with its placeholder where the option takes
    // one.
    for (const char *option : {"--scale <F>", "--fullscreen", "--screen-only",
             "--call <ADDR[:PORT]>", "--record <FILE>", "--serve", "--no-keyboard"})
        EXPECT_TRUE(help.text.contains(QLatin1String(option))) << option;
    // -h gives exactly the same text as --help.
    EXPECT_EQ(parse({QStringLiteral("-h")}).text, help.text);

    const auto version = parse({QStringLiteral("--version")});
    ASSERT_EQ(version.outcome, Outcome::Exit);
    EXPECT_EQ(version.exitCode, 0);
    // The version text is the name, one space, the version and a newline, with status 0.
    EXPECT_EQ(version.text,
        TWAPP::applicationName() + QLatin1Char(' ') + TWAPP::applicationVersionString()
            + QLatin1Char('\n'));
}

TEST(CommandLine, WhatItCannotFollowEndsWithTheUsageAndStatusTwo)
{
    // Each row holds the arguments and a phrase the message must contain. Every row must also end
    // with the usage exit code and include the usage text.
    const struct {
        QStringList arguments;
        const char *says;
    } refused[] = {
        {{QStringLiteral("--bogus")}, "Unknown option 'bogus'"},
        {{QStringLiteral("-x")}, "Unknown option 'x'"},
        {{QStringLiteral("extra")}, "Unexpected argument 'extra'"},
        {{QStringLiteral("18400")}, "Unexpected argument '18400'"},
        {{QStringLiteral("--serve"), QStringLiteral("0")}, "port from 1 to 65535"},
        {{QStringLiteral("--serve"), QStringLiteral("1"), QStringLiteral("2")},
            "Unexpected argument '1'"},
        {{QStringLiteral("--scale")}, "Missing value after '--scale'"},
        {{QStringLiteral("--scale"), QStringLiteral("big")}, "--scale takes a number"},
        {{QStringLiteral("--scale"), QStringLiteral("0.1")}, "--scale takes a number"},
        {{QStringLiteral("--scale"), QStringLiteral("5")}, "--scale takes a number"},
        {{QStringLiteral("--call"), QStringLiteral("")}, "--call takes ADDRESS"},
        {{QStringLiteral("--call"), QStringLiteral("not.an.address")}, "--call takes ADDRESS"},
        {{QStringLiteral("--call"), QStringLiteral("255.255.255.255")}, "--call takes ADDRESS"},
        {{QStringLiteral("--call"), QStringLiteral("10.0.0.1:")}, "port from 1 to 65535"},
        {{QStringLiteral("--call"), QStringLiteral("10.0.0.1:0")}, "port from 1 to 65535"},
        {{QStringLiteral("--call"), QStringLiteral("10.0.0.1:65536")}, "port from 1 to 65535"},
        {{QStringLiteral("--call"), QStringLiteral("10.0.0.1:-5")}, "port from 1 to 65535"},
        {{QStringLiteral("--call"), QStringLiteral("10.0.0.1:80x")}, "port from 1 to 65535"},
    };
    // Cases worth noting: a number on its own is a stray argument, not a serve port. Scale values
    // of 0.1 and 5 fail like a word does, while 1.5 is accepted elsewhere. With two numbers after
    // --serve, the message names the first. An empty port, 0, 65536, a negative port and trailing
    // letters all give the range message.
    for (const auto &row : refused) {
        const auto result = parse(row.arguments);
        const std::string what = row.arguments.join(QLatin1Char(' ')).toStdString();
        ASSERT_EQ(result.outcome, Outcome::Exit) << what;
        EXPECT_EQ(result.exitCode, TWRCDUCommandLine::usageExitCode) << what;
        EXPECT_TRUE(result.text.contains(QLatin1String(row.says)))
            << what << ": " << result.text.toStdString();
        EXPECT_TRUE(result.text.contains(QLatin1String("Usage:"))) << what;
    }
}

// The real program, started with no display whatever.
struct ProgramRun {
    int exitCode;
    QString out;
    QString err;
};

// Every display variable is removed so the program finds no display. A non-empty display name is
// then put back as DISPLAY alone.
ProgramRun runWithoutDisplay(const QStringList &arguments, const QString &display = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    // The program started is the one at RCDU_APP_PATH, not the code linked into this test.
    program.start(QStringLiteral(RCDU_APP_PATH), arguments);
    program.waitForFinished(60000);
    // A process that did not exit normally reports -1, so it can never pass for status 0, 1 or 2.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
        QString::fromLocal8Bit(program.readAllStandardOutput()),
        QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(Program, AnswersHelpVersionAndMistakesWithoutADisplay)
{
    const ProgramRun version = runWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Help and version must work with no display at all.
    EXPECT_EQ(version.out,
        QStringLiteral("Remote CDU ") + TWAPP::applicationVersionString() + QLatin1Char('\n'));

    const ProgramRun help = runWithoutDisplay({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: "))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--screen-only")));

    const ProgramRun unknown = runWithoutDisplay({QStringLiteral("--fly")});
    // A mistake writes nothing to standard output and puts both the message and the usage on
    // standard error, with status 2.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Unknown option 'fly'")));
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Usage: ")));
}

TEST(Program, WithoutADisplaySaysSoInOneLineAndEndsWithOne)
{
    // No display named at all, and one named that is not there.
    for (const QString &display : {QString(), QStringLiteral(":93")}) {
        const ProgramRun run = runWithoutDisplay({}, display);
        EXPECT_EQ(run.exitCode, 1) << display.toStdString();
        // Both cases must give exactly one line on standard error, pointing to xvfb-run, with none
        // of the longer text that mentions reinstalling.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("a graphical display is needed")));
        EXPECT_TRUE(run.err.contains(QStringLiteral("xvfb-run remote-cdu")));
        EXPECT_FALSE(run.err.contains(QStringLiteral("Reinstalling")));
    }
}

} // namespace
