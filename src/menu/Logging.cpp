/*
 * Defines the menu and METAR logging categories, both enabled from warnings upward.
 */
#include "menu/Logging.h"

Q_LOGGING_CATEGORY(rcduMenu, "rcdu.menu", QtWarningMsg)
Q_LOGGING_CATEGORY(rcduMetar, "rcdu.metar", QtWarningMsg)
