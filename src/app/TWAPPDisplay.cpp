/*
 * Guards the window system's start-up by swapping in a message handler that turns Qt's fatal
 * message into the missing-display line and exit status 1. While the guard stands, it holds back
 * qt.qpa messages, and every message when there was no earlier handler. When the guard ends, it
 * restores the earlier handler and replays the held messages in arrival order. The handler and the
 * guard share the file-scope line, handler and list.
 */
#include "app/TWAPPDisplay.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

QtMessageHandler previousHandler = nullptr;
QByteArray guardedLine;
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;

void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // std::_Exit ends the process at once with status 1 and runs no exit handlers, so Qt never
    // reaches its own abort.
    if (type == QtFatalMsg) {
        // Qt is about to abort because no platform plugin could start: nothing else is fatal
        // while the guard stands.
        std::fputs(guardedLine.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const QByteArray category(context.category ? context.category : "");
    // With no earlier handler there is nothing to pass messages to, so they are held too and come
    // out when the guard ends.
    if (category.startsWith("qt.qpa") || !previousHandler) {
        heldMessages.append({type, category, message});
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

namespace TWAPPDisplay {

QString missingDisplayLine(const QString &programName)
{
    return QStringLiteral("%1: a graphical display is needed, and none could be opened; "
                          "without one, run it under Xvfb: xvfb-run %1\n")
        .arg(programName);
}

bool displayConfigured()
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return true;
#else
    // QT_QPA_PLATFORM counts even when set to empty; DISPLAY and WAYLAND_DISPLAY must hold
    // something.
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

StartupGuard::StartupGuard(const QString &programName)
{
    guardedLine = missingDisplayLine(programName).toLocal8Bit();
    previousHandler = qInstallMessageHandler(guardHandler);
}

StartupGuard::~StartupGuard()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &held : std::exchange(heldMessages, {})) {
        // Only the category survives the replay; file, line and function are left null.
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
}

} // namespace TWAPPDisplay
