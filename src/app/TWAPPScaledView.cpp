/*
 * Shows a fixed-size widget scaled: the widget is placed in a graphics scene through a proxy, and
 * relayout maps it into a box in the viewport. relayout works out the box with fittedBox from the
 * stored region and aspect, then sets a scale transform and a scene rect so that the source's
 * corner lands on the box. showWhole and showRegion only store what to show and lay the view out
 * again. Each resize lays out again and restarts a single-shot timer, whose timeout is
 * resizeSettled. drawBackground fills the viewport with the surround colour, and drawForeground
 * covers everything outside the box while a region is shown.
 */
#include "app/TWAPPScaledView.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>
#include <QResizeEvent>

namespace {

// A drag on the window's edge sends a stream of sizes; this long without one ends it.
constexpr int settleMilliseconds = 250;

} // namespace

TWAPPScaledView::TWAPPScaledView(QWidget *content, QWidget *parent)
    : QGraphicsView(parent)
    , m_content(content)
{
    auto *scene = new QGraphicsScene(this);
    // The scene holds the one proxy item, so it keeps no spatial index.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_proxy = scene->addWidget(content);
    setScene(scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Only what the content draws shows, as the window is translucent.
    setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; }"));
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
    setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setFocusPolicy(Qt::StrongFocus);

    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &TWAPPScaledView::resizeSettled);
}

void TWAPPScaledView::setPreferredSize(const QSize &size)
{
    m_preferredSize = size;
    updateGeometry();
}

QSizeF TWAPPScaledView::contentSize() const
{
    return m_proxy->size();
}

QRectF TWAPPScaledView::fittedBox(const QSizeF &area, std::optional<double> aspect)
{
    // With no aspect, a zero or negative aspect, or an empty area, the box is the whole area at
    // the origin.
    if (!aspect || *aspect <= 0.0 || area.isEmpty())
        return {QPointF(), area};
    // Example: an 800 x 600 area and aspect 0.75 give 800 x 1066.7, which is too tall, so the box
    // becomes 450 x 600 at (175, 0).
    QSizeF size(area.width(), area.width() / *aspect);
    if (size.height() > area.height())
        size = QSizeF(area.height() * *aspect, area.height());
    return {
        QPointF((area.width() - size.width()) / 2.0, (area.height() - size.height()) / 2.0), size};
}

void TWAPPScaledView::showWhole()
{
    m_region.reset();
    m_aspect.reset();
    relayout();
}

void TWAPPScaledView::showRegion(const QRectF &region, std::optional<double> aspect)
{
    m_region = region;
    m_aspect = aspect;
    relayout();
}

void TWAPPScaledView::relayout()
{
    const QSizeF whole = contentSize();
    const QRectF source = m_region.value_or(QRectF(QPointF(), whole));
    // The whole content keeps its own ratio; a region takes the ratio given, and with none
    // fittedBox fills the viewport.
    const std::optional<double> aspect
        = m_region ? m_aspect : std::optional<double>(whole.width() / whole.height());
    m_box = fittedBox(viewport()->size(), aspect);
    // With nothing to show, the previous transform and scene rect stay, and zoomChanged is not
    // emitted.
    if (source.isEmpty() || m_box.isEmpty())
        return;
    // Example: a 450 x 600 box showing the whole 768 x 1024 content gives sx = sy ≈ 0.586.
    const double sx = m_box.width() / source.width();
    const double sy = m_box.height() / source.height();
    // The source's corner lands on the box's corner; the view never scrolls.
    setSceneRect(QRectF(source.x() - m_box.x() / sx, source.y() - m_box.y() / sy,
        viewport()->width() / sx, viewport()->height() / sy));
    setTransform(QTransform::fromScale(sx, sy));
    viewport()->update();
    emit zoomChanged();
}

void TWAPPScaledView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    relayout();
    // Each resize restarts the timer, so resizeSettled fires once, 250 ms after the last size of a
    // drag.
    m_settle.start();
}

void TWAPPScaledView::setSurroundColour(const QColor &colour)
{
    m_surround = colour;
    viewport()->update();
}

void TWAPPScaledView::drawBackground(QPainter *painter, const QRectF &)
{
    if (!m_surround.isValid())
        return;
    painter->save();
    // The fill is in viewport pixels, whatever the zoom.
    painter->resetTransform();
    painter->fillRect(viewport()->rect(), m_surround);
    painter->restore();
}

void TWAPPScaledView::drawForeground(QPainter *painter, const QRectF &)
{
    if (!m_region)
        return;
    // Outside the region's box nothing of the content shows.
    painter->save();
    painter->resetTransform();
    QRegion outside(viewport()->rect());
    // The box is rounded to whole pixels for the mask.
    outside -= m_box.toRect();
    for (const QRect &part : outside)
        painter->fillRect(part, m_surround.isValid() ? m_surround : QColor(Qt::black));
    painter->restore();
}
