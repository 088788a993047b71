/*
 * Tests UIViewController's hold on its view and children. The view is made on the first view()
 * call, and viewDidLoad runs only then. setView deletes the view it replaces, and the controller
 * deletes its view when destroyed. A view deleted by a parent window leaves the controller
 * unloaded again. Added child controllers report their parent and leave the list when deleted.
 */
#include "ui/UIView.h"
#include "ui/UIViewController.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Counts viewDidLoad calls, to show that a second view() does not load again.
class CountingController : public UIViewController {
public:
    int loads = 0;

protected:
    void viewDidLoad() override { ++loads; }
};

} // namespace

TEST(UIViewController, LoadsItsViewOnceOnFirstUse)
{
    CountingController controller;
    EXPECT_FALSE(controller.isViewLoaded());
    UIView *view = controller.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(controller.view(), view);
    EXPECT_EQ(controller.loads, 1);
}

TEST(UIViewController, OwnsItsViewUnlessAWindowDeletedItFirst)
{
    // QPointer turns null when its object is deleted, which is how ownership is checked here.
    QPointer<UIView> replaced;
    QPointer<UIView> owned;
    {
        UIViewController controller;
        replaced = controller.view();
        controller.setView(new UIView);
        owned = controller.view();
        EXPECT_TRUE(replaced.isNull());
    }
    EXPECT_TRUE(owned.isNull());

    UIViewController controller;
    auto *window = new QWidget;
    // The window becomes the view's parent, so deleting the window deletes the view.
    controller.view()->setParent(window);
    delete window;
    EXPECT_FALSE(controller.isViewLoaded());
}

TEST(UIViewController, AdoptsChildren)
{
    UIViewController parent;
    QPointer<UIViewController> child = new UIViewController;
    auto *second = new UIViewController;
    parent.addChildViewController(child);
    parent.addChildViewController(second);
    EXPECT_EQ(child->parentViewController(), &parent);
    EXPECT_EQ(parent.childViewControllers(), QList<UIViewController *>({child, second}));

    // Deleting a child removes it from its parent's list; the parent is still alive.
    delete second;
    EXPECT_EQ(parent.childViewControllers(), QList<UIViewController *>({child}));
}
