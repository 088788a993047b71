/*
 * Defines the "rcdu.xml" logging category, with warnings and above on by default.
 */
#include "xml/Logging.h"

Q_LOGGING_CATEGORY(rcduXml, "rcdu.xml", QtWarningMsg)
