#pragma once

#include "ui/UIView.h"

// The "NO LINK" mark laid over the screen while the simulator is not heard: the page stays
// readable under a dimming veil, so the pilot sees both what was last shown and that it may
// be stale. It takes no clicks; keys around the screen keep working.
class TWRCDULinkMark : public UIView {
    Q_OBJECT

public:
    static constexpr const char *text = "NO LINK";

    explicit TWRCDULinkMark(const QRectF &frame = {}, QWidget *parent = nullptr);

protected:
    void drawRect(const QRectF &dirty) override;
};
