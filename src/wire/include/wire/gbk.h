#pragma once
// GBK exists only at the edges (wire, INI files, records file); inside, text is UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvl::text {

using Bytes = std::vector<std::uint8_t>;

// Decodes GBK (Windows code page 936) to UTF-8. Invalid bytes become U+FFFD; never throws.
std::string GbkToUtf8(std::span<const std::uint8_t> gbk);
std::string GbkToUtf8(std::string_view gbk);
// Encodes UTF-8 as GBK; characters GBK lacks become '?'.
Bytes Utf8ToGbk(std::string_view utf8);
std::string Utf8ToGbkString(std::string_view utf8);

// One byte per character (Latin-1 beyond ASCII), as account names and credentials travel.
std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes);
Bytes Utf8ToLatin1(std::string_view utf8);

// Characters (code points) in a UTF-8 text.
std::size_t CharCount(std::string_view utf8);
// The first n characters of a UTF-8 text.
std::string LeftChars(std::string_view utf8, std::size_t n);
// Splits a UTF-8 text into its characters.
std::vector<std::string> SplitChars(std::string_view utf8);
// Display columns: a character that is one byte in GBK counts 1, any other 2.
int Columns(std::string_view utf8);
int CharColumns(std::string_view oneChar);

// Trims ASCII spaces at both ends.
std::string Trim(std::string_view s, std::string_view chars = " ");

// The three text encodings of frame bodies. Each stops at the first 0 byte or the end of
// `field`; `tail` is what follows the field in the frame (a pair may reach into it). Control
// characters come out as spaces.
std::string SingleByteText(std::span<const std::uint8_t> field);
std::string DoubleByteAwareText(std::span<const std::uint8_t> field,
                                std::span<const std::uint8_t> tail = {});
std::string DoubleBytePairs(std::span<const std::uint8_t> field);

// Encodes UTF-8 text as GBK into `field` (zero-filled first), at most field.size() bytes and
// never splitting a double-byte character. Returns the bytes written.
std::size_t PutGbk(std::span<std::uint8_t> field, std::string_view utf8);
std::size_t PutLatin1(std::span<std::uint8_t> field, std::string_view utf8);

}  // namespace orvl::text
