// Waiting on a condition, for tests that wait on the event loop.
#pragma once

#include <functional>

// Runs the event loop until the condition holds; false when it still fails after the time-out.
// A timer wakes the loop now and then, so a condition that changes without any event is seen
// too.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);
