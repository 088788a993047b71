/*
 * Prints the simulator's event lines to stdout for whoever reads them.
 */
#include "output.h"

#include <cstdio>

namespace fmcsim {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace fmcsim
