#pragma once

#include <QLoggingCategory>

// METAR downloads: "rcdu.metar", warnings on, debug off.
Q_DECLARE_LOGGING_CATEGORY(rcduMetar)
