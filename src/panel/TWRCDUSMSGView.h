#pragma once

#include "ui/UIView.h"

#include <array>

// A message annunciator beside the screen: up to seven characters written downwards.
class TWRCDUSMSGView : public UIView {
    Q_OBJECT

public:
    static constexpr int capacity = 7;

    explicit TWRCDUSMSGView(const QRectF &frame = {}, QWidget *parent = nullptr);

    // Takes a NUL-terminated string of up to seven bytes; no string, a longer one or the one
    // already shown changes nothing.
    void setMessage(const char *message);
    const char *message() const { return m_message.data(); }

protected:
    void drawRect(const QRectF &dirty) override;

private:
    std::array<char, capacity + 1> m_message {};
};
