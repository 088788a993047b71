#pragma once

#include "core/TWDelegateOperation.h"
#include "ui/UIFramed.h"

#include <QPointer>
#include <QPushButton>
#include <QVariant>

class QGraphicsOpacityEffect;
class QSequentialAnimationGroup;
class UIImageView;

// An image key. While held down its face is darkened. A press clicks (unless the key is silent
// or the pilot turned the click off), dims the key briefly and, on a
// later pass of the event loop, calls the delegate's operation named by buttonSelector with
// buttonResource, then the delegate's buttonPressed with the key, each only when the delegate
// answers it. The key draws no bezel of its own: its artwork is the background view.
//
// Subviews of a key take top-left frames, as a push button's own coordinates run downwards.
class TWAPPButton : public UIFramed<QPushButton> {
    Q_OBJECT

public:
    // A key of 2048 x 2048 points at the origin, without title or bezel.
    explicit TWAPPButton(QWidget *parent = nullptr);

    // A silent key makes no click when pressed.
    void setSilentButton(bool silent) { m_silent = silent; }

    QVariant buttonResource() const { return m_resource; }
    void setButtonResource(const QVariant &resource) { m_resource = resource; }

    // The name of a Q_INVOKABLE operation of the delegate taking the resource.
    QByteArray buttonSelector() const { return m_selector.name(); }
    void setButtonSelector(const QByteArray &selector)
    {
        m_selector = TWDelegateOperation(selector);
    }

    QString buttonTag() const { return m_tag; }
    virtual void setButtonTag(const QString &tag) { m_tag = tag; }

    QObject *buttonDelegate() const { return m_delegate; }
    void setButtonDelegate(QObject *delegate) { m_delegate = delegate; }

    UIImageView *backgroundView() const { return m_backgroundView; }
    // Replaces the background view by one showing this image at its own size.
    void setBackgroundImage(const QPixmap &image);

    bool isFlipped() const override { return true; }

public slots:
    void buttonPressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void dim();
    void showPressed(bool pressed);

    bool m_silent = false;
    QVariant m_resource;
    TWDelegateOperation m_selector;
    QString m_tag;
    QPointer<QObject> m_delegate;
    UIImageView *m_backgroundView = nullptr;
    // The key's face darkened, shown while the key is held down.
    UIImageView *m_pressedShade = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QSequentialAnimationGroup *m_dimming = nullptr;
};
