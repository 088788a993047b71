/*
 * Defines the "rcdu.appinfo" logging category, which shows warnings and above unless configured
 * otherwise.
 */
#include "appinfo/Logging.h"

Q_LOGGING_CATEGORY(rcduAppinfo, "rcdu.appinfo", QtWarningMsg)
