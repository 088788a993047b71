// Runs a GoogleTest program inside a QApplication on the offscreen platform, with the
// application's fonts registered, so views can be built and drawn without a display.
#include "ui/TWFonts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    twapp_register_fonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
