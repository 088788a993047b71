#pragma once

#include "panel/TWRCDUCockpitControls.h"
#include "panel/TWRCDULinkMark.h"
#include "ui/UIView.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

struct sockaddr_in;
class TWRCDUButton;
class TWRCDULinkMark;
class TWRCDUScreen;
class TWRCDUSMSGView;
class UIImageView;

// The whole CDU: bezel artwork, character screen, six line-select keys on each side, the reset
// key, the keypad and four message annunciators. Base of every aircraft variant.
//
// Panels are made with TWRCDU::create<Panel>(frame): construction and building are two steps so
// that a variant's screen size and images, asked for while building, are the variant's own.
//
// Key positions are given as (x, top, width, height) from the panel's top-left corner, the
// way the artwork was measured; frameFromTop() turns them into bottom-left frames.
class TWRCDU : public UIView {
    Q_OBJECT

protected:
    // Only create() can make one, so no panel is seen before it is built.
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    TWRCDU(Passkey, const QRectF &frame, QWidget *parent);

    template<class Panel> static Panel *create(const QRectF &frame, QWidget *parent = nullptr)
    {
        auto *panel = new Panel(Passkey(), frame, parent);
        static_cast<TWRCDU *>(panel)->build();
        TWRCDUCockpitControls::attach(panel);
        return panel;
    }

    TWRCDUScreen *screen() const { return m_screen; }
    UIImageView *backgroundView() const { return m_backgroundView; }

    uint32_t annunciatorsState() const { return m_annunciatorsState; }
    bool usesHTTPGet() const { return m_usesHTTPGet; }
    void setUsesHTTPGet(bool uses) { m_usesHTTPGet = uses; }
    uint32_t fmcType() const { return m_fmcType; }
    void setFmcType(uint32_t type) { m_fmcType = type; }

    const QList<TWRCDUButton *> &leftButtons() const { return m_leftButtons; }
    const QList<TWRCDUButton *> &rightButtons() const { return m_rightButtons; }
    const QList<TWRCDUButton *> &fmcButtons() const { return m_fmcButtons; }
    TWRCDUButton *resetButton() const { return m_resetButton; }

    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }

    TWRCDUButton *execButton() const { return m_execButton; }
    void setExecButton(TWRCDUButton *button) { m_execButton = button; }
    bool execLight() const { return m_execLight; }
    // Colours the EXEC key's light bar; without an EXEC key only the state changes.
    void setExecLight(bool on);

    TWRCDUSMSGView *msgLeftUp() const { return m_msgLeftUp; }
    TWRCDUSMSGView *msgLeftDown() const { return m_msgLeftDown; }
    TWRCDUSMSGView *msgRightUp() const { return m_msgRightUp; }
    TWRCDUSMSGView *msgRightDown() const { return m_msgRightDown; }

    // Read once, while the panel is built.
    virtual qint64 numberOfScreenCols() const { return 25; }
    virtual qint64 numberOfScreenRows() const { return 14; }

    // A missing image leaves out what it would draw.
    virtual QPixmap backgroundImage() const;
    virtual QPixmap displayButtonImage() const;
    virtual QPixmap displayLineImage() const;
    virtual QPixmap circleButtonImage() const;
    virtual QPixmap squareButtonImage() const;
    virtual QPixmap rectButtonImage() const;
    virtual QPixmap miniRectButtonImage() const;

    // A blank screen and line-select keys that do nothing until they are pointed at a target.
    void clearDisplay();
    // Points the line-select keys straight at the delegate's fmcButtonPressed with their key
    // MIDs (TWRCDUKeyCode::lineSelectLeft and lineSelectRight on), so they reach the simulator.
    void setSideButtonTargets();
    // Line-select keys that call nothing.
    void clearSideButtonTargets();
    // The screen's test pattern.
    void fillDisplay();

    // Lays the "NO LINK" mark over the screen while the simulator is not heard, or lifts it.
    // Only a mark: the page stays, dimmed, and the keys still send.
    void setLinkLost(bool lost);
    bool linkLost() const { return m_linkMark != nullptr && !m_linkMark->isHidden(); }

    // Null outside 0 to count - 1.
    TWRCDUButton *leftButtonWithIndex(qint64 index) const;
    TWRCDUButton *rightButtonWithIndex(qint64 index) const;
    // The first keypad or function key with this tag; null for an empty tag or no match.
    TWRCDUButton *buttonWithTag(const QString &tag) const;
    // The key that sends this key code (the low byte of its MID): a line-select key by its
    // place for 0x21 to 0x26 and 0x31 to 0x36, whatever it is wired to at the moment, else the
    // first keypad or function key whose MID carries the code. Null when the panel has none.
    TWRCDUButton *buttonWithKeyCode(uint8_t code) const;

    // A key sending `mid` to this panel's fmcButtonPressed, placed at a top-left frame.
    TWRCDUButton *addFMCButton(
        const QString &tag, const QPixmap &image, uint32_t mid, const QRectF &frameFromTop);

    // The frame of a top-left placement (x, top, width, height) in this panel's coordinates.
    QRectF frameFromTop(const QRectF &placement) const;

    // Acts on one bus message: only the FMC messages of the active target change the screen, the
    // lights or the FMC type; everything else is dropped. The payload holds exactly
    // twmp_mid_payload_size(mid) bytes and is read only during the call, never past its end.
    //
    // The delegate is asked, each time only when it answers:
    //   Q_INVOKABLE bool isActiveTarget(const sockaddr_in *address) const;  for every message
    //   Q_INVOKABLE void skyPluginVersionCheck(uint32_t version);           a known sender's
    //                                                                        version bits
    //   Q_INVOKABLE void fmcTypeHasChanged();                               after fmcType changed
    void processMID(uint32_t mid, const uint8_t *payload, const sockaddr_in *from);
    // The delegate's answer; no when there is no delegate or it does not answer.
    bool isActiveTarget(const sockaddr_in *from) const;

    // A key's MID from a key's resource, when the resource is a number at all.
    static std::optional<uint32_t> keyMidOf(const QVariant &resource);

    // The delegate's 0.1 s tick, for panels that keep pages of their own; nothing here.
    virtual void showTime(QObject *sender) { Q_UNUSED(sender) }
    // Something that keeps the bus from working, for panels that can show it; the empty text
    // means none. Nothing here: a simulator's panel shows only what the simulator sends.
    virtual void setBusProblem(const QString &text) { Q_UNUSED(text) }
    // The active target's link, for panels that show it (the menu FMC's IDENT page): its
    // address, then its rate and the age of its last frame; empty without a target.
    virtual void setLinkLines(const QStringList &lines) { Q_UNUSED(lines) }

    // Passes a key's MID on to the delegate, when it answers fmcButtonPressed.
    Q_INVOKABLE virtual void fmcButtonPressed(const QVariant &mid);
    // Asks the delegate, when it answers resetFMC, to reset with this panel.
    Q_INVOKABLE void resetFMC(const QVariant &sender);

protected:
    // Builds the whole panel; a variant calls its base's build first, then adds its keys.
    virtual void build();

private:
    void addLineSelectKeys(const QPixmap &keyImage);
    TWRCDUButton *addLineSelectKey(
        const QString &tag, const QPixmap &image, const QRectF &placement);
    void addLineMarker(const TWRCDUButton &key, qreal x);
    void addResetKey(const QPixmap &image);
    void addKeypad();
    TWRCDUSMSGView *addAnnunciator(const QPointF &topLeft, const char *text);

    void reportPluginVersion(const sockaddr_in *from) const;
    void changeFmcType(uint32_t type);
    void setCell(const uint8_t *payload);
    void setLights(uint32_t lights);

    TWRCDUScreen *m_screen = nullptr;
    TWRCDULinkMark *m_linkMark = nullptr;
    UIImageView *m_backgroundView = nullptr;
    uint32_t m_annunciatorsState = 0;
    bool m_usesHTTPGet = false;
    bool m_execLight = false;
    uint32_t m_fmcType = 0;
    QList<TWRCDUButton *> m_leftButtons;
    QList<TWRCDUButton *> m_rightButtons;
    QList<TWRCDUButton *> m_fmcButtons;
    TWRCDUButton *m_resetButton = nullptr;
    QPointer<QObject> m_delegate;
    TWRCDUButton *m_execButton = nullptr;
    TWRCDUSMSGView *m_msgLeftUp = nullptr;
    TWRCDUSMSGView *m_msgLeftDown = nullptr;
    TWRCDUSMSGView *m_msgRightUp = nullptr;
    TWRCDUSMSGView *m_msgRightDown = nullptr;
};
