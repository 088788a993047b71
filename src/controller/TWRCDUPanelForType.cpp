/*
 * Maps an FMC type code to the panel class that draws it. A fixed table pairs each known code with
 * a class name, and that name is then looked up among the registered panel classes. A code not in
 * the table gets the class named "TWRCDU", and a name with no registered class gets the first
 * class in the list.
 */
#include "controller/TWRCDUPanelForType.h"

#include "panel/TWRCDUPanelClasses.h"

#include <cstring>

namespace {

// One table row, read only by twrcdu_panel_class_for_type.
struct TypedPanel {
    uint32_t fmcType;
    const char *className;
};

constexpr TypedPanel typedPanels[] = {
    {0x01000000, "TWRCDUXPLANE"},
    {0x01000001, "TWRCDUX737"},
    {0x01000002, "TWRCDUA320"},
    {0x01000004, "TWRCDUP757"},
    {0x01000008, "TWRCDUP777"},
    {0x01000010, "TWRCDUCRJ200"},
    {0x01000020, "TWRCDUXFMC"},
    {0x01000040, "TWRCDUUFMC"},
    {0x01000080, "TWRCDUX737"},
    {0x01000100, "TWRCDUA320Q"},
    {0x01000200, "TWRCDUIX733"},
};

// Linear search by exact, case-sensitive name; the result refers into the registered list and is
// never a copy.
const TWRCDUPanelClass &panelClassNamed(const char *name)
{
    for (const TWRCDUPanelClass &panelClass : twrcdu_panel_classes()) {
        if (std::strcmp(panelClass.name, name) == 0)
            return panelClass;
    }
    // The base panel leads the list.
    return twrcdu_panel_classes().front();
}

} // namespace

const TWRCDUPanelClass &twrcdu_panel_class_for_type(uint32_t fmcType)
{
    // The first row with an equal code wins; code 0 has no row, so it falls through to the base
    // panel.
    for (const TypedPanel &typed : typedPanels) {
        if (typed.fmcType == fmcType)
            return panelClassNamed(typed.className);
    }
    return panelClassNamed("TWRCDU");
}
