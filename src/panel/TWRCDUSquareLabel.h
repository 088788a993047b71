#pragma once

#include "ui/UILabel.h"

// A label with a white frame around its text, as the compass letters of the keypad have.
class TWRCDUSquareLabel : public UILabel {
    Q_OBJECT

public:
    using UILabel::UILabel;

protected:
    void drawRect(const QRectF &dirty) override;
};
