#pragma once

#include <QObject>

#include <memory>

class QMainWindow;
class UIView;
class UIViewController;

// The application's start-up: one window, its content at the drawing scale, the root view
// controller in it and the one-entry menu. Applications of the family derive from it and choose
// their scale and root controller.
class TWAPPDelegate : public QObject {
    Q_OBJECT

public:
    TWAPPDelegate();
    ~TWAPPDelegate() override;

    virtual void applicationDidFinishLaunching();

    double drawScale() const { return m_drawScale; }
    void setDrawScale(double scale) { m_drawScale = scale; }
    QMainWindow *window() const { return m_window.get(); }
    // The view the root controller's view sits in: 768 x 1024 points times the scale.
    UIView *contentView() const { return m_contentView; }
    UIViewController *rootViewController() const { return m_rootViewController.get(); }

protected:
    // The root view controller to make; a plain one in the base.
    virtual std::unique_ptr<UIViewController> makeRootViewController();

private:
    void installMenu();

    double m_drawScale = 1.0;
    std::unique_ptr<UIViewController> m_rootViewController;
    std::unique_ptr<QMainWindow> m_window;
    UIView *m_contentView = nullptr;
};
