/*
 * Keeps a controller's root view, built lazily on first access, and a tree of controllers whose
 * child lists drop a child when it is destroyed.
 */
#include "ui/UIViewController.h"

#include "ui/UIView.h"

UIViewController::UIViewController(QObject *parent)
    : QObject(parent)
{
}

UIViewController::~UIViewController()
{
    // The view may already have gone with the window that held it.
    delete m_view.data();
}

UIView *UIViewController::view()
{
    // view() returns whatever loadView leaves, which is null if an override sets no view.
    if (!m_view)
        loadView();
    return m_view;
}

void UIViewController::setView(UIView *view)
{
    // Setting the current view again is skipped so that it is not deleted.
    if (m_view == view)
        return;
    delete m_view.data();
    m_view = view;
}

void UIViewController::addChildViewController(UIViewController *child)
{
    child->setParent(this);
    child->m_parent = this;
    m_children.append(child);
    // child is captured only as a pointer to remove from the list; it is not dereferenced after
    // destruction.
    connect(child, &QObject::destroyed, this, [this, child] { m_children.removeOne(child); });
}

void UIViewController::loadView()
{
    // An override may create its own view before calling this; a plain UIView is made only when
    // none exists.
    if (!m_view)
        setView(new UIView);
    viewDidLoad();
}
