// Remote CDU: one window with the CDU panel.
#include "TWFonts.h"
#include "TWRCDU.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    twapp_register_fonts();
    auto *panel = TWRCDU::create<TWRCDU>(QRectF(0.0, 0.0, 576.0, 768.0));
    panel->setWindowTitle(QStringLiteral("Remote CDU"));
    panel->setFixedSize(576, 768);
    panel->show();
    return QApplication::exec();
}
