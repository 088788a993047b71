#pragma once

#include <QScrollBar>

// A vertical scroller that draws only its knob, floating over the content without a track.
class TWScroller : public QScrollBar {
    Q_OBJECT

public:
    explicit TWScroller(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
