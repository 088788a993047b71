#pragma once

#include <QLoggingCategory>

// The menu FMC and its pages: "rcdu.menu", warnings on, debug off.
Q_DECLARE_LOGGING_CATEGORY(rcduMenu)
