/*
 * Lists every panel class by name together with a factory that builds it through TWRCDU::create,
 * so a panel can be made from its class name alone.
 */
#include "panel/TWRCDUPanelClasses.h"

#include "panel/TWRCDUVariants.h"

namespace {

template<class Panel> TWRCDU *create(const QRectF &frame, QWidget *parent)
{
    return TWRCDU::create<Panel>(frame, parent);
}

// The base panel comes first, and each entry's name matches the type its factory builds.
constexpr TWRCDUPanelClass panelClasses[] = {
    {"TWRCDU", create<TWRCDU>},
    {"TWRCDUX737", create<TWRCDUX737>},
    {"TWRCDUIX733", create<TWRCDUIX733>},
    {"TWRCDUP757", create<TWRCDUP757>},
    {"TWRCDUXFMC", create<TWRCDUXFMC>},
    {"TWRCDUUFMC", create<TWRCDUUFMC>},
    {"TWRCDUP777", create<TWRCDUP777>},
    {"TWRCDUCRJ200", create<TWRCDUCRJ200>},
    {"TWRCDUXPLANE", create<TWRCDUXPLANE>},
    {"TWRCDUA320", create<TWRCDUA320>},
    {"TWRCDUA320Q", create<TWRCDUA320Q>},
};

} // namespace

std::span<const TWRCDUPanelClass> twrcdu_panel_classes()
{
    return panelClasses;
}
