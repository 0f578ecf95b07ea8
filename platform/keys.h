#pragma once
// The one table of key codes. A key reaches the program as a KeyStroke: the
// byte of an ordinary key, or a zero byte and the scan code of an extended key
// (arrows, function keys ...). Its key code is the byte, or minus the scan code,
// so that every key is one 16-bit number: Enter is 13, Up is -72, F10 is -68.
#include <cstdint>

namespace key {

// Ordinary keys: their byte, which is also their key code.
constexpr int16_t Backspace = 8;
constexpr int16_t Tab = 9;
constexpr int16_t Enter = 13;
constexpr int16_t Esc = 27;

// The scan codes of the extended keys.
namespace scan {
constexpr uint8_t ShiftTab = 15;
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77;
constexpr uint8_t End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
constexpr uint8_t F11 = 133, F12 = 134;
}  // namespace scan

// The key code of an extended key.
constexpr int16_t Extended(uint8_t scanCode) { return static_cast<int16_t>(-scanCode); }

constexpr int16_t ShiftTab = Extended(scan::ShiftTab);
constexpr int16_t F1 = Extended(scan::F1), F2 = Extended(scan::F2), F3 = Extended(scan::F3),
                  F4 = Extended(scan::F4), F5 = Extended(scan::F5), F6 = Extended(scan::F6),
                  F7 = Extended(scan::F7), F8 = Extended(scan::F8), F9 = Extended(scan::F9),
                  F10 = Extended(scan::F10), F11 = Extended(scan::F11), F12 = Extended(scan::F12);
constexpr int16_t Home = Extended(scan::Home), Up = Extended(scan::Up), PgUp = Extended(scan::PgUp);
constexpr int16_t Left = Extended(scan::Left), Right = Extended(scan::Right);
constexpr int16_t End = Extended(scan::End), Down = Extended(scan::Down), PgDn = Extended(scan::PgDn);
constexpr int16_t Ins = Extended(scan::Ins), Del = Extended(scan::Del);

}  // namespace key
