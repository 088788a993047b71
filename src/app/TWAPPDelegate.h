#pragma once

#include <QObject>

#include <memory>

class QMainWindow;
class QMenu;
class TWAPPScaledView;
class UIView;
class UIViewController;

// The application's start-up: one window, its content at the drawing scale, the root view
// controller in it and the one-entry menu. Applications of the family derive from it and choose
// their scale and root controller.
//
// The content is built once at the drawing scale; the window shows it through a scaled view at
// the display scale, which starts equal to the drawing scale and follows the window's size.
class TWAPPDelegate : public QObject {
    Q_OBJECT

public:
    TWAPPDelegate();
    ~TWAPPDelegate() override;

    virtual void applicationDidFinishLaunching();

    double drawScale() const { return m_drawScale; }
    void setDrawScale(double scale) { m_drawScale = scale; }
    QMainWindow *window() const { return m_window.get(); }
    TWAPPScaledView *scaledView() const { return m_view; }

    // The scale the window shows the content at (the content's points times the drawing scale);
    // the drawing scale until the window is resized.
    double displayScale() const;
    // Resizes the window so that the whole content shows at this scale.
    void setDisplayScale(double scale);
    // The size of the window's content area that shows the whole content at this scale.
    QSize contentAreaSize(double scale) const;
    // The view the root controller's view sits in: 768 x 1024 points times the scale.
    UIView *contentView() const { return m_contentView; }
    UIViewController *rootViewController() const { return m_rootViewController.get(); }

protected:
    // Called once the window is built, just before it is first shown: the place to restore
    // what was remembered about it. Nothing in the base.
    virtual void windowWillShow() { }

    // The root view controller to make; a plain one in the base.
    virtual std::unique_ptr<UIViewController> makeRootViewController();

private:
    void installMenu();

    double m_drawScale = 1.0;
    std::unique_ptr<UIViewController> m_rootViewController;
    std::unique_ptr<QMainWindow> m_window;
    UIView *m_contentView = nullptr;
    TWAPPScaledView *m_view = nullptr;
};
