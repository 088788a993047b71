/*
 * Defines the rcduController category "rcdu.controller", enabling warnings and above by default.
 */
#include "controller/Logging.h"

Q_LOGGING_CATEGORY(rcduController, "rcdu.controller", QtWarningMsg)
