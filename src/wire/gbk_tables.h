#pragma once

// The GBK code page as constant tables, written at build time by tablegen/gbk_tables_gen.cpp
// from the build machine's ICU converter. Constant, so that they stay in read-only data and
// only the pages a text touches become resident.

#include <cstdint>

namespace orvl::text::gbk {

inline constexpr std::uint8_t kFirstLead = 0x81;
inline constexpr std::uint8_t kLastLead = 0xFE;
inline constexpr std::uint8_t kFirstTrail = 0x40;
inline constexpr std::uint8_t kLastTrail = 0xFE;
inline constexpr int kLeads = kLastLead - kFirstLead + 1;
inline constexpr int kTrails = kLastTrail - kFirstTrail + 1;

// What one byte decodes to on its own: a lead byte with no trail byte after it.
extern const char16_t kSingle[256];
// What a lead byte and the byte after it decode to; 0 when that byte is no trail byte of the
// lead, which then stands alone (kSingle) and the next byte starts the next character.
// A byte outside kFirstTrail..kLastTrail is never a trail byte.
extern const char16_t kPair[kLeads][kTrails];

// Encoding of the BMP, by page of 256 code points: kPageOf[cp >> 8] is 0 for a page where
// nothing encodes, else 1 + its index in kPages. An entry is 0 for a code point with no
// encoding, below 0x100 for a single byte, else lead << 8 | trail.
extern const std::uint8_t kPageOf[256];
extern const std::uint16_t kPages[][256];

}  // namespace orvl::text::gbk
