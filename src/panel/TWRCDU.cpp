/*
 * Builds the CDU panel's views and wires its keys. build() adds the background, the screen, the
 * line-select and reset keys, the keypad and four hidden annunciators, placing each from top-left
 * coordinates through frameFromTop(). Keypad keys carry their MID as their resource and call this
 * panel's fmcButtonPressed, which passes the MID to the delegate. Line-select keys have no target
 * until setSideButtonTargets points them straight at the delegate. The key lists filled during
 * building serve the lookups by index, tag and key code.
 */
#include "panel/TWRCDU.h"

#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUImage.h"
#include "panel/TWRCDUKeyCodes.h"
#include "panel/TWRCDUPanelDelegate.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace {

namespace key = TWRCDUKeyCode;

// The screen's top-left placement; the pitch of the line-select keys is derived from its height.
const QRectF screenPlacement(127.5, 33.75, 321.0, 294.0);

// Line-select keys sit 15 points in from the panel's sides; the first row lines up with the
// screen's third text row.
constexpr qreal sideKeyInset = 15.0;
// Top of the first line-select key for a screen of up to 14 rows.
constexpr qreal firstSideKeyTop = 75.0;
// Horizontal gaps between a line-select key and its marker, on the left side and on the right
// side.
constexpr qreal leftMarkerGap = 9.75;
constexpr qreal rightMarkerGap = 10.5;
constexpr qreal resetKeyTop = 341.25;

struct PlacedKey {
    const char *tag;
    uint32_t mid;
    qreal x;
    qreal top;
};

// Column by column, as the keys are created.
constexpr PlacedKey numericKeys[] = {
    {"1", key::mid(key::digit0 + 1), 73.5, 570.0},
    {"4", key::mid(key::digit0 + 4), 73.5, 615.0},
    {"7", key::mid(key::digit0 + 7), 73.5, 660.0},
    {".", key::mid(key::point), 73.5, 705.0},
    {"2", key::mid(key::digit0 + 2), 118.5, 570.0},
    {"5", key::mid(key::digit0 + 5), 118.5, 615.0},
    {"8", key::mid(key::digit0 + 8), 118.5, 660.0},
    {"0", key::mid(key::digit0), 118.5, 705.0},
    {"3", key::mid(key::digit0 + 3), 163.5, 570.0},
    {"6", key::mid(key::digit0 + 6), 163.5, 615.0},
    {"9", key::mid(key::digit0 + 9), 163.5, 660.0},
    {"+/-", key::mid(key::plusMinus), 163.5, 705.0},
};

// The letter grid: "A" to "Z" row by row, then the editing keys after "Z" in the last row.
constexpr qreal letterColumns[] = {247.5, 294.75, 342.0, 389.25, 436.5};
constexpr qreal letterRows[] = {471.75, 519.0, 566.25, 613.5, 660.75, 708.0};
constexpr int letterColumnCount = std::size(letterColumns);
constexpr uint32_t firstLetterMid = key::mid(key::letterA);
constexpr uint32_t lineSelectLeftMid = key::mid(key::lineSelectLeft);
constexpr uint32_t lineSelectRightMid = key::mid(key::lineSelectRight);

struct EditingKey {
    const char *tag;
    uint32_t mid;
};

constexpr EditingKey editingKeys[] = {
    {"SP", key::mid(key::space)},
    {"DEL", key::mid(key::del)},
    {"/", key::mid(key::slash)},
    {"CLR", key::mid(key::clear)},
};

constexpr QSizeF annunciatorSize(12.0, 63.0);

// Returns null for a negative or past-the-end index instead of reading out of range.
TWRCDUButton *buttonAt(const QList<TWRCDUButton *> &buttons, qint64 index)
{
    return index >= 0 && index < buttons.size() ? buttons.at(index) : nullptr;
}

} // namespace

TWRCDU::TWRCDU(Passkey, const QRectF &frame, QWidget *parent)
    : UIView(frame, parent)
{
    // Six line-select keys per side, plus room beyond the 42 keypad keys.
    m_leftButtons.reserve(6);
    m_rightButtons.reserve(6);
    m_fmcButtons.reserve(50);
}

QPixmap TWRCDU::backgroundImage() const
{
    return twrcdu_image(QStringLiteral("rcdu-fmc"));
}

QPixmap TWRCDU::displayButtonImage() const
{
    return twrcdu_image(QStringLiteral("rcdu-button-display"));
}

QPixmap TWRCDU::displayLineImage() const
{
    return twrcdu_image(QStringLiteral("rcdu-line-display"));
}

QPixmap TWRCDU::circleButtonImage() const
{
    return twrcdu_image(QStringLiteral("rcdu-button-circle"));
}

QPixmap TWRCDU::squareButtonImage() const
{
    return twrcdu_image(QStringLiteral("rcdu-button-square"));
}

QPixmap TWRCDU::rectButtonImage() const
{
    return twrcdu_image(QStringLiteral("rcdu-button-rect"));
}

QPixmap TWRCDU::miniRectButtonImage() const
{
    return twrcdu_image(QStringLiteral("rcdu-button-mini-rect"));
}

void TWRCDU::build()
{
    setBackgroundColor(Qt::transparent);

    if (const QPixmap image = backgroundImage(); !image.isNull()) {
        m_backgroundView = new UIImageView(image);
        addSubview(m_backgroundView);
    }

    // The screen size comes from the virtual row and column counts; a variant's overrides take
    // effect because build() runs only after construction.
    m_screen = new TWRCDUScreen(frameFromTop(screenPlacement));
    m_screen->setNumberOfCols(numberOfScreenCols());
    m_screen->setNumberOfRows(numberOfScreenRows());
    addSubview(m_screen);

    // Without this image no line-select keys are made, both side lists stay empty, and index
    // lookups return null.
    if (const QPixmap image = displayButtonImage(); !image.isNull())
        addLineSelectKeys(image);
    if (const QPixmap image = miniRectButtonImage(); !image.isNull())
        addResetKey(image);
    addKeypad();

    // Each annunciator starts hidden; only its pointer is kept, for later use.
    m_msgLeftUp = addAnnunciator({27.75, 525.0}, "DSPY");
    m_msgLeftDown = addAnnunciator({27.75, 588.75}, "FAIL");
    m_msgRightUp = addAnnunciator({536.25, 525.0}, "MSG");
    m_msgRightDown = addAnnunciator({536.25, 588.75}, "OFST");
}

void TWRCDU::addLineSelectKeys(const QPixmap &keyImage)
{
    // The keys follow the text rows: two rows per key, and a screen of more than 14 rows
    // starts them higher.
    const qint64 rows = numberOfScreenRows();
    // For example, 14 rows give cells of 294 / 14 = 21 points, a pitch of 42 and a first top of
    // 75. 16 rows give 18.375-point cells, a pitch of 36.75 and a first top of 75 - 4 = 71.
    const qreal cellHeight = screenPlacement.height() / static_cast<qreal>(rows);
    const qreal pitch = 2.0 * cellHeight;
    const qreal firstTop
        = rows < 15 ? firstSideKeyTop : firstSideKeyTop - 2.0 * static_cast<qreal>(rows - 14);
    const QSizeF keySize = keyImage.deviceIndependentSize();
    // The right-hand keys end sideKeyInset points in from the panel's right edge.
    const qreal rightX = frame().width() - sideKeyInset - keySize.width();
    const QPixmap markerImage = displayLineImage();
    const qreal markerWidth = markerImage.deviceIndependentSize().width();

    for (int row = 0; row < 6; ++row) {
        const qreal top = firstTop + row * pitch;
        TWRCDUButton *left = addLineSelectKey(QStringLiteral("LK%1").arg(row), keyImage,
            {sideKeyInset, top, keySize.width(), keySize.height()});
        m_leftButtons.append(left);
        addLineMarker(*left, left->frame().right() + leftMarkerGap);

        TWRCDUButton *right = addLineSelectKey(QStringLiteral("RK%1").arg(row), keyImage,
            {rightX, top, keySize.width(), keySize.height()});
        m_rightButtons.append(right);
        // The right marker is placed so that its right edge sits rightMarkerGap points left of its
        // key.
        addLineMarker(*right, right->frame().x() - rightMarkerGap - markerWidth);
    }
}

TWRCDUButton *TWRCDU::addLineSelectKey(
    const QString &tag, const QPixmap &image, const QRectF &placement)
{
    TWRCDUButton *key = TWRCDUButton::buttonWithTag(tag, image);
    key->setFrame(frameFromTop(placement));
    addSubview(key);
    return key;
}

void TWRCDU::addLineMarker(const TWRCDUButton &key, qreal x)
{
    auto *marker = new UIImageView(displayLineImage());
    const QRectF keyFrame = key.frame();
    const QSizeF size = marker->frame().size();
    // Centres the marker on its key: y = key y + half the key height - half the marker height.
    marker->setFrame({x, keyFrame.y() + keyFrame.height() * 0.5 - size.height() * 0.5, size.width(),
        size.height()});
    addSubview(marker);
}

void TWRCDU::addResetKey(const QPixmap &image)
{
    const QSizeF size = image.deviceIndependentSize();
    m_resetButton = TWRCDUButton::buttonWithTag(QStringLiteral("RST"), image);
    // Right-aligned at the same inset as the right line-select keys.
    m_resetButton->setFrame(frameFromTop(
        {frame().width() - sideKeyInset - size.width(), resetKeyTop, size.width(), size.height()}));
    // The reset key calls this panel's resetFMC, which passes the request to the delegate with the
    // panel as sender.
    m_resetButton->setButtonDelegate(this);
    m_resetButton->setButtonSelector("resetFMC");
    addSubview(m_resetButton);
}

void TWRCDU::addKeypad()
{
    const QPixmap circle = circleButtonImage();
    const QSizeF circleSize = circle.deviceIndependentSize();
    for (const PlacedKey &key : numericKeys)
        addFMCButton(QString::fromLatin1(key.tag), circle, key.mid,
            {key.x, key.top, circleSize.width(), circleSize.height()});

    const QPixmap square = squareButtonImage();
    const QSizeF squareSize = square.deviceIndependentSize();
    const auto addSquareKey = [&](int place, const QString &tag, uint32_t mid) {
        // For example, place 27 (DEL, the second editing key) lands in column 27 % 5 = 2 and row
        // 27 / 5 = 5, the last row.
        const qreal x = letterColumns[place % letterColumnCount];
        const qreal top = letterRows[place / letterColumnCount];
        addFMCButton(tag, square, mid, {x, top, squareSize.width(), squareSize.height()});
    };
    constexpr int letterCount = 26;
    for (int letter = 0; letter < letterCount; ++letter)
        addSquareKey(letter, QString(QChar(u'A' + letter)), firstLetterMid + uint32_t(letter));
    int place = letterCount;
    for (const EditingKey &key : editingKeys)
        addSquareKey(place++, QString::fromLatin1(key.tag), key.mid);
}

TWRCDUSMSGView *TWRCDU::addAnnunciator(const QPointF &topLeft, const char *text)
{
    auto *annunciator = new TWRCDUSMSGView(frameFromTop({topLeft, annunciatorSize}));
    annunciator->setBackgroundColor(Qt::transparent);
    annunciator->setMessage(text);
    addSubview(annunciator);
    annunciator->hide();
    return annunciator;
}

QRectF TWRCDU::frameFromTop(const QRectF &placement) const
{
    // Flips y: a placement with top 75 and height 30 on a panel 800 high gets y = 800 - 75 - 30 =
    // 695.
    return {placement.x(), frame().height() - placement.y() - placement.height(), placement.width(),
        placement.height()};
}

TWRCDUButton *TWRCDU::addFMCButton(
    const QString &tag, const QPixmap &image, uint32_t mid, const QRectF &placement)
{
    TWRCDUButton *key = TWRCDUButton::buttonWithTag(tag, image);
    key->setFrame(frameFromTop(placement));
    // Stored as a uint32_t variant, which keyMidOf reads back through the UInt case.
    key->setButtonResource(QVariant::fromValue(mid));
    key->setButtonDelegate(this);
    key->setButtonSelector("fmcButtonPressed");
    addSubview(key);
    m_fmcButtons.append(key);
    return key;
}

void TWRCDU::setExecLight(bool on)
{
    m_execLight = on;
    UILabel *bar = m_execButton ? m_execButton->label1() : nullptr;
    if (!bar)
        return;
    // When off, the bar and its text are made transparent rather than hidden.
    const QColor colour = on ? TWAPPColour::yellowColour() : QColor(Qt::transparent);
    bar->setBackgroundColor(colour);
    bar->setTextColor(colour);
}

void TWRCDU::setLinkLost(bool lost)
{
    // A repeated state is skipped, so the mark is made only the first time the link is lost.
    if (lost == linkLost())
        return;
    // Made lazily over the screen's frame and kept, so later calls only toggle it.
    if (!m_linkMark) {
        m_linkMark = new TWRCDULinkMark(m_screen->frame());
        addSubview(m_linkMark);
    }
    m_linkMark->setVisible(lost);
    // Raised each time it is shown, so views added since then stay beneath it.
    if (lost)
        m_linkMark->raise();
}

void TWRCDU::clearDisplay()
{
    m_screen->clearScreen();
    // Blanking the screen also strips the line-select targets, so pressing a key on an empty
    // screen calls nothing.
    clearSideButtonTargets();
}

void TWRCDU::clearSideButtonTargets()
{
    for (const QList<TWRCDUButton *> *side : {&m_leftButtons, &m_rightButtons}) {
        for (TWRCDUButton *key : *side) {
            key->setButtonDelegate(nullptr);
            key->setButtonResource({});
            key->setButtonSelector({});
        }
    }
}

void TWRCDU::setSideButtonTargets()
{
    const struct {
        const QList<TWRCDUButton *> &keys;
        uint32_t firstMid;
    } sides[] = {{m_leftButtons, lineSelectLeftMid}, {m_rightButtons, lineSelectRightMid}};
    for (const auto &side : sides) {
        for (qsizetype i = 0; i < side.keys.size(); ++i) {
            TWRCDUButton *key = side.keys.at(i);
            key->setButtonDelegate(m_delegate);
            // Unlike keypad keys, these call the delegate directly instead of going through this
            // panel's fmcButtonPressed.
            key->setButtonSelector(TWRCDUPanelDelegate::fmcButtonPressed().name());
            key->setButtonResource(QVariant::fromValue(side.firstMid + uint32_t(i)));
        }
    }
}

void TWRCDU::fillDisplay()
{
    m_screen->fillScreen();
}

TWRCDUButton *TWRCDU::leftButtonWithIndex(qint64 index) const
{
    return buttonAt(m_leftButtons, index);
}

TWRCDUButton *TWRCDU::rightButtonWithIndex(qint64 index) const
{
    return buttonAt(m_rightButtons, index);
}

TWRCDUButton *TWRCDU::buttonWithTag(const QString &tag) const
{
    if (tag.isEmpty())
        return nullptr;
    // Only m_fmcButtons is searched, so line-select and reset keys are never found by tag.
    for (TWRCDUButton *key : m_fmcButtons) {
        if (key->buttonTag() == tag)
            return key;
    }
    return nullptr;
}

TWRCDUButton *TWRCDU::buttonWithKeyCode(uint8_t code) const
{
    // A line-select code picks a key by its place; for example, lineSelectLeft + 3 gives the
    // fourth left key.
    if (code >= key::lineSelectLeft && code < key::lineSelectLeft + 6)
        return leftButtonWithIndex(code - key::lineSelectLeft);
    if (code >= key::lineSelectRight && code < key::lineSelectRight + 6)
        return rightButtonWithIndex(code - key::lineSelectRight);
    for (TWRCDUButton *button : m_fmcButtons) {
        // A key whose resource is not a number gives nullopt, which never equals a MID.
        if (keyMidOf(button->buttonResource()) == key::mid(code))
            return button;
    }
    return nullptr;
}

std::optional<uint32_t> TWRCDU::keyMidOf(const QVariant &resource)
{
    // Only integer types count; a string, floating-point or empty resource gives nullopt. Values
    // wider than 32 bits are truncated.
    switch (resource.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return static_cast<uint32_t>(resource.toULongLong());
    default:
        return std::nullopt;
    }
}

void TWRCDU::fmcButtonPressed(const QVariant &mid)
{
    TWRCDUPanelDelegate::fmcButtonPressed().call(m_delegate, mid);
}

void TWRCDU::resetFMC(const QVariant &)
{
    // The reset key's resource is ignored; the delegate receives this panel as the sender.
    TWRCDUPanelDelegate::resetFMC().call(m_delegate, QVariant::fromValue<QObject *>(this));
}
