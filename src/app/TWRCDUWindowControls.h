#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

class QAction;
class QActionGroup;
class QGraphicsSimpleTextItem;
class QMenu;
class TWAPPDelegate;
class TWRCDUKeyboard;

// The View menu and what it controls: the window's scale (50 % to 200 %, fit to the screen,
// Ctrl+plus, Ctrl+minus, Ctrl+0, or any size by dragging, the CDU's aspect ratio always kept),
// fullscreen, always on top, the screen-only mode with its aspect ratio, and the keyboard with
// its mark on the bezel. All of it is remembered in QSettings and restored at the next start.
class TWRCDUWindowControls : public QObject {
    Q_OBJECT

public:
    // The screen-only mode's aspect ratios; "CDU" is the character screen's own.
    enum class Aspect {
        Cdu,
        FourThree,
        FiveFour,
        Fill,
    };

    // The scales of the View menu, smallest first.
    static constexpr double menuScales[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    static constexpr double defaultScale = 0.75;
    static constexpr double smallestScale = 0.25;
    static constexpr double largestScale = 4.0;

    // The width-to-height ratio of an aspect for a screen area of this size; none for Fill.
    static std::optional<double> ratioOf(Aspect aspect, const QSizeF &screenArea);
    static QString nameOf(Aspect aspect);
    static std::optional<Aspect> aspectNamed(const QString &name);

    TWRCDUWindowControls(
        TWAPPDelegate &delegate, TWRCDUKeyboard &keyboard, QObject *parent = nullptr);
    ~TWRCDUWindowControls() override;

    // Before the window is first shown: scale, place and stacking as remembered, or as the
    // command line says when it gives a scale.
    void restoreBeforeShow(std::optional<double> scale);
    // After it is shown: fullscreen and screen-only as remembered or asked for.
    void restoreAfterShow(bool fullscreen, bool screenOnly);

    QMenu *viewMenu() const { return m_viewMenu; }

    double scale() const;
    void setScale(double scale);
    void zoomIn();
    void zoomOut();
    void fitToScreen();

    bool isFullscreen() const;
    void setFullscreen(bool on);
    bool isAlwaysOnTop() const;
    void setAlwaysOnTop(bool on);
    bool isScreenOnly() const { return m_screenOnly; }
    void setScreenOnly(bool on);
    Aspect screenAspect() const { return m_aspect; }
    void setScreenAspect(Aspect aspect);

    // The character screen's area in the window's content.
    QRectF screenArea() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    QAction *addToggle(QMenu *menu, const QString &title, const QList<QKeySequence> &shortcuts,
        void (TWRCDUWindowControls::*set)(bool));
    void addKeyboardMark();
    void snapToAspect();
    void followZoom();
    void showContextMenu(const QPoint &at);
    void updateChecks();
    void storePlacement() const;
    QRect normalFrame() const;

    TWAPPDelegate &m_delegate;
    TWRCDUKeyboard &m_keyboard;
    QMenu *m_viewMenu = nullptr;
    QActionGroup *m_scaleGroup = nullptr;
    QAction *m_fullscreenAction = nullptr;
    QAction *m_onTopAction = nullptr;
    QAction *m_screenOnlyAction = nullptr;
    QAction *m_keyboardAction = nullptr;
    QActionGroup *m_aspectGroup = nullptr;
    QGraphicsSimpleTextItem *m_keyboardMark = nullptr;
    bool m_screenOnly = false;
    Aspect m_aspect = Aspect::Cdu;
    // The panel window's frame, kept while the screen-only window is up.
    QRect m_panelFrame;
    // The window's frame before it went fullscreen, to return to.
    QRect m_frameBeforeFullscreen;
    bool m_restoring = false;
    // The scale last chosen or started with.
    double m_chosenScale = defaultScale;
};
