/*
 * Parses the application's command line into start options, or into text to print and a status to
 * end with. One table of option rows feeds both the parser and the reading of values: the parser
 * is built from the rows, and after parsing, each row whose option is set is applied in table
 * order. The first refusal answers with its message followed by the help text and the usage
 * status. Help and version come before any option is read. The single positional argument is taken
 * as --serve's port, and is refused in every other case.
 */
#include "app/TWRCDUCommandLine.h"

#include "appinfo/TWAPP.h"
#include "menu/TWRCDUCallEntry.h"
#include "serve/TWServeServer.h"

#include <QCommandLineParser>

#include <functional>
#include <span>

namespace {

constexpr double smallestScale = 0.25;
constexpr double largestScale = 4.0;

// One option: its names, its help line, the name of its value (empty for a switch) and how it
// goes into the start options. `apply` answers an error text for a value it refuses.
struct OptionRow {
    QStringList names;
    QString description;
    QString valueName;
    std::function<QString(TWRCDUStartOptions &, const QString &)> apply;
};

QString readScale(TWRCDUStartOptions &options, const QString &value)
{
    bool ok = false;
    const double scale = value.toDouble(&ok);
    // The range is inclusive: 0.25 and 4 pass, while 5 or text that is not a number is refused.
    if (!ok || scale < smallestScale || scale > largestScale)
        return QStringLiteral("--scale takes a number from %1 to %2, not '%3'.")
            .arg(smallestScale)
            .arg(largestScale)
            .arg(value);
    options.scale = scale;
    return {};
}

QString readCall(TWRCDUStartOptions &options, const QString &value)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString address = colon < 0 ? value : value.left(colon);
    // The CALL page's own readers: what it accepts typed, the command line accepts too.
    const std::optional<uint32_t> parsedAddress
        = TWRCDUCallEntry::parseAddress(address.toLatin1().constData());
    if (address.isEmpty() || !parsedAddress)
        return QStringLiteral("--call takes ADDRESS[:PORT], not '%1'.").arg(value);
    // The address is stored before the port is checked, but a port error still ends the parse with
    // Exit.
    options.callAddress = parsedAddress;
    if (colon >= 0) {
        const QString port = value.mid(colon + 1);
        bool digits = !port.isEmpty();
        for (const QChar c : port)
            digits = digits && c.isDigit();
        const std::optional<uint32_t> parsedPort
            = digits ? TWRCDUCallEntry::parsePort(port.toLatin1().constData()) : std::nullopt;
        if (!parsedPort)
            return QStringLiteral("--call takes a port from 1 to 65535, not '%1'.").arg(port);
        options.callPort = parsedPort;
    }
    return {};
}

// The pointer to a member lets the switch rows share one helper.
QString setFlag(bool TWRCDUStartOptions::*flag, TWRCDUStartOptions &options)
{
    options.*flag = true;
    return {};
}

// Every option of the application, in the order --help lists them.
std::span<const OptionRow> optionRows()
{
    // The table is built once and the span refers to it; its order is both the help's order and
    // the order of applying.
    static const OptionRow rows[] = {
        {{QStringLiteral("scale")},
            QStringLiteral("Draws the window at this scale: 0.75 (the default) is 576 x 768, "
                           "1 the CDU's full size."),
            QStringLiteral("F"), readScale},
        {{QStringLiteral("fullscreen")}, QStringLiteral("Starts fullscreen."), {},
            [](auto &options, auto &) {
                return setFlag(&TWRCDUStartOptions::fullscreen, options);
            }},
        {{QStringLiteral("screen-only")},
            QStringLiteral("Starts in screen-only mode: a borderless window showing only the "
                           "character screen."),
            {},
            [](auto &options, auto &) {
                return setFlag(&TWRCDUStartOptions::screenOnly, options);
            }},
        {{QStringLiteral("call")},
            QStringLiteral("Calls the simulator at this address (and UDP port) at once, as the "
                           "menu's CALL page does."),
            QStringLiteral("ADDR[:PORT]"), readCall},
        {{QStringLiteral("record")},
            QStringLiteral("Records every datagram of the active simulator, with its arrival "
                           "time, to this file (fmc-sim --replay plays it back)."),
            QStringLiteral("FILE"),
            [](TWRCDUStartOptions &options, const QString &path) {
                options.recordPath = path;
                return QString();
            }},
        {{QStringLiteral("serve")},
            QStringLiteral("Serves the CDU to browsers on the local network, on TCP port PORT "
                           "(the argument after it) or 18400."),
            {},
            [](TWRCDUStartOptions &options, const QString &) {
                // --serve itself takes no value: it sets TWServeServer::defaultPort, and parse
                // replaces that with a positional port when one is given.
                options.servePort = TWServeServer::defaultPort;
                return QString();
            }},
        {{QStringLiteral("no-keyboard")},
            QStringLiteral("Leaves the computer keyboard to other programs for this run: its keys "
                           "do not press the CDU's."),
            {},
            [](auto &options, auto &) {
                return setFlag(&TWRCDUStartOptions::noKeyboard, options);
            }},
    };
    return rows;
}

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    Parser()
    {
        parser.setApplicationDescription(TWAPP::applicationName()
            + QStringLiteral(": a remote control display unit for flight-simulator FMCs."));
        // An empty value name makes the option a switch.
        for (const OptionRow &row : optionRows())
            parser.addOption(QCommandLineOption(row.names, row.description, row.valueName));
        parser.addPositionalArgument(QStringLiteral("PORT"),
            QStringLiteral("With --serve: the browser CDU's TCP port."), QStringLiteral("[PORT]"));
    }
};

TWRCDUCommandLine::Result exitWith(const QString &text, int exitCode)
{
    TWRCDUCommandLine::Result result;
    result.outcome = TWRCDUCommandLine::Outcome::Exit;
    result.text = text;
    result.exitCode = exitCode;
    return result;
}

TWRCDUCommandLine::Result usageError(const QString &error, const QString &help)
{
    // The error comes first, then a newline and the full help, with status 2.
    return exitWith(error + QLatin1Char('\n') + help, TWRCDUCommandLine::usageExitCode);
}

} // namespace

TWRCDUCommandLine::Result TWRCDUCommandLine::parse(const QStringList &arguments)
{
    Parser p;
    // parse, unlike process, prints nothing and does not exit, so each outcome goes back to the
    // caller as a Result.
    if (!p.parser.parse(arguments))
        return usageError(p.parser.errorText(), p.parser.helpText());
    // --help-all is looked up by name, since no option object for it is kept here.
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all")))
        return exitWith(p.parser.helpText(), 0);
    if (p.parser.isSet(p.version))
        return exitWith(TWAPP::applicationName() + QLatin1Char(' ')
                + TWAPP::applicationVersionString() + QLatin1Char('\n'),
            0);
    Result result;
    for (const OptionRow &row : optionRows()) {
        // Options are looked up by their first name.
        const QString &name = row.names.constFirst();
        if (!p.parser.isSet(name))
            continue;
        // Switches receive an empty value.
        const QString value = row.valueName.isEmpty() ? QString() : p.parser.value(name);
        if (const QString error = row.apply(result.options, value); !error.isEmpty())
            return usageError(error, p.parser.helpText());
    }
    // The parser knows no optional values: --serve's port is the one argument without a name.
    const QStringList extra = p.parser.positionalArguments();
    // Example: "--serve 8080" serves on 8080, and "--serve" alone keeps the default. "8080"
    // without --serve, or two positionals, answers "Unexpected argument" naming the first.
    if (result.options.servePort && extra.size() == 1) {
        bool ok = false;
        const uint port = extra.constFirst().toUInt(&ok);
        // toUInt accepts "0" and "70000", so the range check refuses them.
        if (!ok || port < 1 || port > 65535)
            return usageError(QStringLiteral("--serve takes a port from 1 to 65535, not '%1'.")
                                  .arg(extra.constFirst()),
                p.parser.helpText());
        result.options.servePort = quint16(port);
    } else if (!extra.isEmpty()) {
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(extra.constFirst()),
            p.parser.helpText());
    }
    return result;
}

QString TWRCDUCommandLine::helpText()
{
    // A fresh parser has the same options, so this text matches what parse prints.
    return Parser().parser.helpText();
}
