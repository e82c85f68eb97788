// tools/common: the conversion policy for bad bytes and the fields of a tab line.
#include "common/GbkUtf8.h"
#include "common/TabFields.h"

#include <gtest/gtest.h>

namespace quorvel::tools {
namespace {

const std::string kZhongGbk = "\xD6\xD0";             // 中
const std::string kZhongUtf8 = "\xE4\xB8\xAD";        // 中
const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80";    // U+1F600: no GBK form
const std::string kCutUtf8 = std::string("\xE4\xB8"); // 中 without its last byte

TEST(GbkUtf8, DisplayEscapesEachBadByteAndConvertsTheRest) {
    struct Case {
        std::string gbk;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"key " + kZhongGbk, "key " + kZhongUtf8},
        {"\xFF" + kZhongGbk + "a", "\\xFF" + kZhongUtf8 + "a"},
        {kZhongGbk + "\x81", kZhongUtf8 + "\\x81"}, // a lead byte cut off at the end
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GbkToUtf8Display(c.gbk), c.shown) << c.shown;
    }
}

TEST(GbkUtf8, InputIsConvertedWholeOrRefused) {
    EXPECT_EQ(Utf8ToGbk("key " + kZhongUtf8), "key " + kZhongGbk);
    EXPECT_EQ(Utf8ToGbk(""), "");
    for (const std::string& bad : {"a" + kEmojiUtf8, kZhongUtf8 + kCutUtf8, std::string("\xFF")}) {
        EXPECT_THROW(Utf8ToGbk(bad), ConversionError) << bad;
    }
    // A refusal leaves no state behind: the next text converts as usual.
    EXPECT_EQ(Utf8ToGbk(kZhongUtf8), kZhongGbk);
}

TEST(TabFields, EveryFieldKeepsItsColumn) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\t\tb\t", {"a", "", "b", ""}},
        {"\t", {"", ""}},
        // UTF-8 whose last byte looks like a GBK lead byte: the TAB after it still cuts.
        {kZhongUtf8 + "\tx", {kZhongUtf8, "x"}},
        {kZhongGbk + "\t" + kZhongGbk, {kZhongGbk, kZhongGbk}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TabFields(c.line), c.fields) << c.line;
    }
}

} // namespace
} // namespace quorvel::tools
