#pragma once
// The player profile of instruction 20 and the forms of its face and voice codes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.h"

namespace orvl::profile {

// Offsets of the profile record inside the frame.
inline constexpr std::size_t kName = 16, kFace = 48, kSex = 64, kLocation = 72, kPoints = 80,
                             kCredit = 88, kCoins = 96, kTitle = 112, kCounters = 152,
                             kAccount = 168, kTag = 184, kReady = 208, kVoice1 = 210,
                             kVoice2 = 218, kUserId = 226, kWealth = 234, kPropsOff = 255;

// Fills every field of `u` from the frame (texts emptied first). Face and voice codes that
// do not have their form are replaced by their defaults, since they become file names.
void Decode(const std::array<std::uint8_t, 272>& msg, UserInfo& u);

// The wealth multiple of this player (0 = none).
std::int32_t WealthMultiple(const std::array<std::uint8_t, 272>& msg);

// "m" or "w" followed by one or two digits; anything else is replaced by "m1".
bool ValidFace(std::string_view face);
inline constexpr const char* kDefaultFace = "m1";
// Two ASCII digits.
bool ValidVoice(std::string_view code);

// voice2 codes by drawn number: six for women (sex 0), five for men (sex 1).
inline constexpr std::array<const char*, 6> kFemaleVoices = {"10", "20", "30", "10", "20", "30"};
inline constexpr std::array<const char*, 5> kMaleVoices = {"10", "30", "10", "30", "10"};

}  // namespace orvl::profile
