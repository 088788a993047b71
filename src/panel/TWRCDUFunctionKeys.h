#pragma once

#include <array>
#include <cstdint>
#include <optional>

class TWRCDU;
class TWRCDUButton;

// The block of function keys above the keypad: up to fifteen rectangular keys in a grid whose
// pitch follows the key image, slot 15 (the EXEC place) standing apart on the right of row 1.
namespace TWRCDUFunctionKeys {

// A key's tag, which is also its printed label, and the MID it sends.
struct Key {
    const char *tag;
    uint32_t mid;
};

constexpr int slotCount = 15;
// Slots 1 to 15 in filling order; an empty slot gets no key.
using KeySet = std::array<std::optional<Key>, slotCount>;

// Adds the set's keys to the panel with its rectangular key image. Answers the key made in
// slot 15, or null when the set leaves it empty.
TWRCDUButton *add(TWRCDU &panel, const KeySet &keys);

} // namespace TWRCDUFunctionKeys
