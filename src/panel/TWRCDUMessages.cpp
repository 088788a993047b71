// The base panel's handling of the bus messages: the active target's FMC stream turned into
// screen writes, annunciator texts, lights and FMC type changes.
#include "panel/TWRCDU.h"

#include "bus/twmp_net.h"
#include "panel/TWAPPAudio.h"
#include "panel/TWRCDUPanelDelegate.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t lineMidMask = 0xFFFFFFE0;
constexpr uint32_t rightLineBit = 0x10;
constexpr uint32_t lineRowMask = 0x0F;
constexpr uint32_t pluginVersionMask = 0x00FFFFFF;

constexpr uint32_t execLightBit = 0x10;

// A text field of a payload, read up to its first NUL or its end and never past it, as a
// NUL-terminated string; a field without a NUL keeps all its bytes.
template<std::size_t FieldSize> class PayloadText {
public:
    explicit PayloadText(const uint8_t *field)
    {
        const uint8_t *end = std::find(field, field + FieldSize, uint8_t(0));
        std::copy(field, end, m_text.begin());
    }
    const char *get() const { return m_text.data(); }

private:
    std::array<char, FieldSize + 1> m_text {};
};

using LineText = PayloadText<twmp_mid_payload_size(TWMP_MID_LEFT_LINE)>;
using MessageText = PayloadText<twmp_mid_payload_size(TWMP_MID_MSG_TEXT_FIRST)>;

uint32_t wordAt(const uint8_t *payload, std::size_t offset)
{
    // Little-endian on the wire, as on the host (the bus checks that).
    uint32_t word = 0;
    std::memcpy(&word, payload + offset, sizeof word);
    return word;
}

void playChime()
{
    TWAPPAudio::audioController()->playChime();
}

} // namespace

bool TWRCDU::isActiveTarget(const sockaddr_in *from) const
{
    // Asked for every message, so the delegate's method is found once, not by name each time.
    return from && TWRCDUPanelDelegate::isActiveTarget().call(m_delegate, from).value_or(false);
}

void TWRCDU::processMID(uint32_t mid, const uint8_t *payload, const sockaddr_in *from)
{
    const bool fromActiveTarget = isActiveTarget(from);
    if (!twmp_mid_is_fmc(mid) || !fromActiveTarget)
        return;
    if (!payload && twmp_mid_payload_size(mid) > 0)
        return;
    reportPluginVersion(from);

    if ((mid & lineMidMask) == TWMP_MID_LEFT_LINE) {
        // A line message replaces the whole row.
        const qint64 row = mid & lineRowMask;
        const LineText text(payload);
        m_screen->clearLine(row);
        if (mid & rightLineBit)
            m_screen->setRightLine(row, text.get());
        else
            m_screen->setLeftLine(row, text.get());
        m_screen->setLineToUpperCase(row);
        return;
    }
    switch (mid) {
    case TWMP_MID_MSG_TEXT_FIRST:
    case TWMP_MID_MSG_TEXT_FIRST + 1:
    case TWMP_MID_MSG_TEXT_FIRST + 2:
    case TWMP_MID_MSG_TEXT_FIRST + 3: {
        TWRCDUSMSGView *const lights[] = {m_msgLeftUp, m_msgLeftDown, m_msgRightUp, m_msgRightDown};
        lights[mid - TWMP_MID_MSG_TEXT_FIRST]->setMessage(MessageText(payload).get());
        break;
    }
    case TWMP_MID_FMC_TYPE:
        changeFmcType(wordAt(payload, 0));
        break;
    case TWMP_MID_CELL:
        setCell(payload);
        break;
    case TWMP_MID_LIGHTS:
        setLights(wordAt(payload, 0));
        break;
    default:
        break;
    }
}

void TWRCDU::reportPluginVersion(const sockaddr_in *from) const
{
    const auto &versionCheck = TWRCDUPanelDelegate::skyPluginVersionCheck();
    if (!versionCheck.isAnsweredBy(m_delegate))
        return;
    if (const twmp_net_tgt_list_s *target = twmp_tgt_find_sa(from))
        versionCheck.call(m_delegate, target->type & pluginVersionMask);
}

void TWRCDU::changeFmcType(uint32_t type)
{
    if (type == m_fmcType)
        return;
    m_fmcType = type;
    TWRCDUPanelDelegate::fmcTypeHasChanged().call(m_delegate);
}

void TWRCDU::setCell(const uint8_t *payload)
{
    const uint8_t row = payload[0];
    const uint8_t col = payload[1];
    m_screen->setFontSize(payload[2], row, col);
    m_screen->setFontColour(wordAt(payload, 4), row, col);
    m_screen->setCharacter(twrcdu_upper_case(char(payload[3])), row, col);
}

void TWRCDU::setLights(uint32_t lights)
{
    const uint32_t changed = lights ^ m_annunciatorsState;
    if (changed == 0)
        return;
    if (changed & execLightBit) {
        const bool on = lights & execLightBit;
        if (on)
            playChime();
        setExecLight(on);
    }
    // A light chimes as it comes on when it already holds its alert text, so a simulator
    // sends the text before the bit.
    const struct {
        uint32_t bit;
        TWRCDUSMSGView *view;
        const char *chimeText;
    } annunciators[] = {
        {0x01, m_msgLeftUp, nullptr},
        {0x02, m_msgLeftDown, "FAIL"},
        {0x04, m_msgRightUp, "MSG"},
        {0x08, m_msgRightDown, nullptr},
    };
    for (const auto &annunciator : annunciators) {
        if (!(changed & annunciator.bit))
            continue;
        const bool on = lights & annunciator.bit;
        if (on && annunciator.chimeText
            && std::strcmp(annunciator.view->message(), annunciator.chimeText) == 0)
            playChime();
        annunciator.view->setHidden(!on);
    }
    m_annunciatorsState = lights;
}
