#include "common/GbkUtf8.h"
#include "text/Texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// glibc's converter (through iconv) is independent of the generator that wrote the header.
TEST(FixedTexts, EveryGbkTextIsTheConversionOfItsReadableForm) {
    for (const auto& text : quorvel::text::kAllFixedTexts) {
        EXPECT_EQ(std::string(text.gbk), quorvel::tools::Utf8ToGbk(text.utf8)) << text.utf8;
    }
}

TEST(FixedTexts, PatternFramesAreByteExact) {
    using namespace quorvel::text;
    EXPECT_EQ(kUnitPricePattern.gbk.size(), 87u);
    EXPECT_EQ(kQuantityPattern.gbk.size(), 87u);
    EXPECT_EQ(kConsignBody.gbk.size(), 215u);
    EXPECT_EQ(kConsignMemo.gbk.size(), 42u);
    EXPECT_EQ(kEmDash.gbk, "\xA1\xAA");
    EXPECT_NE(kUnitPricePattern.gbk.find("\xA1\xC1 "), std::string_view::npos);
    EXPECT_NE(kOrderNumberPattern.gbk.find("\xA3\xBA"), std::string_view::npos);
}

} // namespace
