#pragma once

#include <QByteArray>

namespace fmcsim {

// One line on stdout, flushed at once so that a reading process sees it without delay.
void say(const QByteArray &line);

} // namespace fmcsim
