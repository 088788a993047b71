#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QRectF>
#include <QTimer>

#include <optional>

class QGraphicsProxyWidget;
class QWidget;

// Shows the window's content (a widget of fixed size) at any size: the content is drawn through
// the view's scale, so text is laid out at the real size and stays sharp, and clicks reach the
// keys where they are drawn. Either the whole content keeps its aspect ratio and is centred, or
// one region of it (the character screen, say) fills a box of a chosen aspect ratio, the rest
// of the view in the surround colour.
class TWAPPScaledView : public QGraphicsView {
    Q_OBJECT

public:
    // Takes over `content`, which must have no parent.
    explicit TWAPPScaledView(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    QGraphicsProxyWidget *proxy() const { return m_proxy; }
    QSizeF contentSize() const;

    // The whole content, as large as the view allows with its aspect ratio kept.
    void showWhole();
    // Only this region of the content (in the content's coordinates), stretched over a box of
    // this width-to-height ratio in the middle of the view; no ratio fills the view.
    void showRegion(const QRectF &region, std::optional<double> aspect);
    bool showsRegion() const { return m_region.has_value(); }

    // How many view pixels one content point covers, across and down.
    QPointF zoom() const { return {transform().m11(), transform().m22()}; }
    // Where the shown content or region lies in the view.
    QRectF box() const { return m_box; }

    // What fills the view around the content: nothing (the window is see-through) by default.
    void setSurroundColour(const QColor &colour);

    // The size the view asks its window for.
    QSize sizeHint() const override { return m_preferredSize; }
    void setPreferredSize(const QSize &size);

    // The box of `aspect` centred in `area`, as large as fits; no aspect gives the area.
    static QRectF fittedBox(const QSizeF &area, std::optional<double> aspect);

signals:
    // The view's size has stayed the same for a moment after being changed, as at the end of
    // a drag on the window's edge.
    void resizeSettled();
    void zoomChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void relayout();

    QWidget *m_content;
    QGraphicsProxyWidget *m_proxy;
    std::optional<QRectF> m_region;
    std::optional<double> m_aspect;
    QRectF m_box;
    QColor m_surround;
    QSize m_preferredSize;
    QTimer m_settle;
};
