// The fields of one line of a tab-separated file the tools and tests exchange.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::tools {

// A field per TAB plus the last one, empty fields included: "a\t\tb\t" gives "a", "", "b", ""
// and the empty line one empty field, so a field's index is its column whatever it holds.
// Unlike text::Split (GBK-aware, and dropping an empty last piece) it cuts at every TAB byte:
// these files hold UTF-8 too, where a GBK-aware scan could take a TAB for a trail byte, and no
// GBK or UTF-8 character ever holds the byte 0x09.
std::vector<std::string> TabFields(std::string_view line);

} // namespace quorvel::tools
