/*
 * Defines the menu's logging category; messages below warning are off unless enabled.
 */
#include "TWRCDUMenuLog.h"

Q_LOGGING_CATEGORY(rcduMenu, "rcdu.menu", QtWarningMsg)
