/*
 * Defines the rcduController category "rcdu.controller", enabling warnings and above by default.
 */
#include "TWRCDUControllerLogging.h"

Q_LOGGING_CATEGORY(rcduController, "rcdu.controller", QtWarningMsg)
