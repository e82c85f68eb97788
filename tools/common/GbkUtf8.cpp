#include "GbkUtf8.h"

#include "data/TextEncoding.h"

#include <utility>

namespace quorvel::tools {

// The conversion itself is the program's own (data/TextEncoding), so tools show and read texts
// exactly as the window's import and export do.

std::string GbkToUtf8Display(std::string_view gbk) {
    return data::GbkToUtf8Escaped(gbk);
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (auto gbk = data::Utf8ToGbk(utf8)) {
        return std::move(*gbk);
    }
    throw ConversionError("text is not valid UTF-8, or holds a character GBK cannot hold");
}

} // namespace quorvel::tools
