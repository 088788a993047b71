#pragma once

#include <cstdint>

// Single values read out of a METAR report such as
// "KJFK 121651Z 27015KT 10SM FEW250 24/12 A2992". Each takes a NUL-terminated text (a null
// pointer reads as empty) and never fails: a value that the text does not hold comes back as
// TWSKYMETARNotAvailable, or as 0.0 for the pressures.
inline constexpr std::int32_t TWSKYMETARNotAvailable = -9999;

class TWSKYMETARDecoders {
public:
    // Degrees Celsius from the temperature group ("24/12", "M02/M05").
    static std::int32_t temperatureForMETARText(const char *text);
    // Inches of mercury from the pressure group after the temperature ("A2992", "Q1013").
    static float altimeterForMETARText(const char *text);
    // Hectopascals from the same group.
    static float qnhForMETARText(const char *text);
    // Knots from the wind group (KT, MPS or KMH).
    static std::int32_t windSpeedForMETARText(const char *text);
    // Degrees from the wind group; -1 for variable wind ("VRB").
    static std::int32_t windDirForMETARText(const char *text);
};
