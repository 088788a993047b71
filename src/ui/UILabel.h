#pragma once

#include "ui/UIView.h"

#include <QFont>
#include <QString>

// One line of text, centred vertically and then raised by 4 points, drawn with the label's
// font, colour and horizontal alignment.
class UILabel : public UIView {
    Q_OBJECT

public:
    explicit UILabel(const QRectF &frame = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &colour);

    // Takes effect at the next redraw; setting the font does not ask for one.
    QFont font() const { return m_font; }
    void setFont(const QFont &font);

    // Text taller than the label draws past its top and bottom edges unless the label clips it.
    bool clipsText() const { return m_clipsText; }
    void setClipsText(bool clips);

    // The band the text is drawn in, in the label's own top-left coordinates.
    QRectF textRect() const;

protected:
    void drawRect(const QRectF &dirty) override;
    QMarginsF overflow() const override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QColor m_textColor = Qt::white;
    QFont m_font;
    qreal m_fontBoundingHeight = 0.0;
    bool m_clipsText = false;
};
