#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <thread>

// Ticks a main controller (its 0.1 s showTime) and the event loop until the condition holds,
// for at most ten seconds.
template<class Controller, class Condition>
bool tickControllerUntil(Controller &controller, Condition condition)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        controller.showTime();
        QCoreApplication::processEvents();
        if (condition())
            return true;
        // Loopback datagrams arrive within moments; a loaded machine gets a little time.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
