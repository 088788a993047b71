/*
 * Defines the rcdu.app logging category, which shows warnings and worse unless configured
 * otherwise.
 */
#include "app/Logging.h"

Q_LOGGING_CATEGORY(rcduApp, "rcdu.app", QtWarningMsg)
