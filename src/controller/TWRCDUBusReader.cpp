#include "controller/TWRCDUBusReader.h"

#include "bus/twmp_net.h"

#include <QSocketNotifier>

TWRCDUBusReader::TWRCDUBusReader(QObject *parent)
    : QObject(parent)
{
}

void TWRCDUBusReader::follow()
{
    const int descriptor = twmp_net_descriptor();
    if (descriptor < 0) {
        watch(nullptr);
        return;
    }
    if (m_notifier && m_notifier->socket() == descriptor)
        return;
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TWRCDUBusReader::readable);
    watch(notifier);
}

void TWRCDUBusReader::watch(QSocketNotifier *notifier)
{
    if (m_notifier) {
        // The old one may be the notifier whose signal is running.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    m_notifier = notifier;
}

void TWRCDUBusReader::readable()
{
    // What the bound leaves behind keeps the socket readable, so the notifier fires again in
    // the next pass, after the drawing and the input waiting in this one.
    twmp_net_drain();
    follow();
}
