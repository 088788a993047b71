#pragma once

#include <QObject>

class QSocketNotifier;

// Reads the bus as soon as its socket has datagrams, so a screen cell reaches the pixels in
// the event-loop pass after it arrives rather than at the next 0.1 s tick. Each readiness runs
// the bus's bounded drain and returns to the event loop: under a flood the rest waits for the
// next pass, and the window keeps drawing and taking keys meanwhile.
//
// The bus may close its socket after any failed send or read, and its tick reopens it, perhaps
// under another descriptor: call follow() after every call into the bus that can do either.
class TWRCDUBusReader : public QObject {
    Q_OBJECT

public:
    explicit TWRCDUBusReader(QObject *parent = nullptr);

    // Watches the bus's current descriptor; nothing while the socket is closed.
    void follow();
    bool isWatching() const { return m_notifier != nullptr; }

private:
    void readable();
    void watch(QSocketNotifier *notifier);

    QSocketNotifier *m_notifier = nullptr;
};
