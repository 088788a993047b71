#pragma once

#include "ui/UIFramed.h"

#include <QScrollArea>

class TWScroller;

// A scroll view with a frame; its vertical scroller can be replaced, e.g. by a TWScroller.
class UIScrollView : public UIFramed<QScrollArea> {
    Q_OBJECT

public:
    explicit UIScrollView(const QRectF &frame = {}, QWidget *parent = nullptr);

    void setVerticalScroller(TWScroller *scroller);
};
