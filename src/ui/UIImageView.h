#pragma once

#include "ui/UIView.h"

#include <QPixmap>

// Shows an image stretched over its bounds; created at the image's own size.
class UIImageView : public UIView {
    Q_OBJECT

public:
    explicit UIImageView(const QPixmap &image, QWidget *parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);

protected:
    void drawRect(const QRectF &dirty) override;

private:
    QPixmap m_image;
};
