#pragma once

#include "bus/twmp_net.h"

#include <cstdint>

// The key codes of the bus's key press messages, named after the keys that send them: the one
// list, from which the panels wire their keys and the menu FMC reads its keypad. A key sends
// TWMP_MID_KEY with its code in the low byte and no payload.
namespace TWRCDUKeyCode {

enum : std::uint8_t {
    // Six of each, LK0 to LK5 and RK0 to RK5, from the top.
    lineSelectLeft = 0x21,
    lineSelectRight = 0x31,
    // "0" to "9" in order.
    digit0 = 0x40,
    point = 0x4A,
    plusMinus = 0x4B,
    autopilot = 0x50,
    initRef = 0x51,
    menu = 0x52,
    n1Limit = 0x53,
    prevPage = 0x54,
    nextPage = 0x55,
    fix = 0x56,
    legs = 0x57,
    route = 0x58,
    climb = 0x59,
    depArr = 0x5A,
    cruise = 0x5B,
    hold = 0x5C,
    descent = 0x5D,
    progress = 0x5E,
    exec = 0x5F,
    // "A" to "Z" in order.
    letterA = 0x60,
    space = 0x7A,
    del = 0x7B,
    slash = 0x7C,
    clear = 0x7D,
    airport = 0x80,
    vor = 0x81,
    ndb = 0x82,
    // X-Plane's own FIX key, beside its APT, VOR and NDB.
    waypoint = 0x83,
    latLon = 0x84,
    secondaryFlightPlan = 0x89,
    alternate = 0x8A,
    atc = 0x8B,
    fmcComm = 0x8C,
    message = 0x8D,
    vnav = 0x8F,
    index = 0x90,
    // The Airbus "AIR PORT" key.
    airbusAirport = 0x91,
    data = 0x92,
    fuelPrediction = 0x93,
    performance = 0x94,
    navRadio = 0x95,
    flightPlan = 0x96,
    directTo = 0x97,
    arrowUp = 0x98,
    arrowDown = 0x99,
    arrowRight = 0x9A,
    arrowLeft = 0x9B,
    // The Airbus key without a label.
    unlabelled = 0x9C,
    overfly = 0x9D,
    mfdMenu = 0x9E,
    radio = 0x9F,
    angleBrackets = 0xF9,
};

// The MID that a key of this code sends.
constexpr std::uint32_t mid(std::uint8_t code)
{
    return TWMP_MID_KEY | code;
}

// The code in a key's MID; only the low byte counts.
constexpr std::uint8_t codeOf(std::uint32_t mid)
{
    return static_cast<std::uint8_t>(mid & 0xFF);
}

} // namespace TWRCDUKeyCode
