// GBK <-> UTF-8 for the tools and tests (the program itself never converts: it keeps GBK bytes).
//
// One policy for bytes that do not convert, chosen by what the text is for:
// - display (GbkToUtf8Display): each byte that is not part of a GBK character shows as \xHH and
//   the rest converts, so a broken field is visible, never hidden or dropped;
// - input (Utf8ToGbk): a text that is not valid UTF-8, or holds a character GBK cannot hold, is
//   refused with ConversionError; nothing is dropped or replaced.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel::tools {

class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string GbkToUtf8Display(std::string_view gbk);
// Throws ConversionError.
std::string Utf8ToGbk(std::string_view utf8);

} // namespace quorvel::tools
