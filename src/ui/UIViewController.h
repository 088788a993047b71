#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class UIView;

// Owns a root view, made on first use by loadView, and a list of child controllers.
class UIViewController : public QObject {
    Q_OBJECT

public:
    explicit UIViewController(QObject *parent = nullptr);
    ~UIViewController() override;

    UIView *view();
    // Takes the view; the previous one is deleted.
    void setView(UIView *view);
    bool isViewLoaded() const { return !m_view.isNull(); }

    void addChildViewController(UIViewController *child);
    const QList<UIViewController *> &childViewControllers() const { return m_children; }
    UIViewController *parentViewController() const { return m_parent; }

protected:
    // Builds the root view (a plain empty view unless overridden), then calls viewDidLoad.
    virtual void loadView();
    virtual void viewDidLoad() { }

private:
    QPointer<UIView> m_view;
    QList<UIViewController *> m_children;
    QPointer<UIViewController> m_parent;
};
