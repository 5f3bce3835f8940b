#pragma once
// The key position codes (0-127) the shell's tests press.
#include <cstdint>

constexpr int32_t kA = 0, kB = 11, kE = 14, kOne = 18, kEquals = 24, kReturn = 36, kPeriod = 47, kTab = 48,
                  kSpace = 49, kBackspace = 51, kEscape = 53, kLeftShift = 56, kLeftControl = 59,
                  kRightShift = 60, kKeypadEnter = 76, kForwardDelete = 117, kLeftArrow = 123;
