// Conversions between the GBK bytes the tables keep and the UTF-8 that files outside the program
// carry (a supplier's card file, a spreadsheet export).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::data {

// Whole texts only: nullopt when any byte sequence has no form on the other side.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);
std::optional<std::string> GbkToUtf8(std::string_view gbk);

// For files written for people: a byte that is not GBK comes out as \xHH instead of failing.
std::string GbkToUtf8Escaped(std::string_view gbk);

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view bytes);

} // namespace quorvel::data
