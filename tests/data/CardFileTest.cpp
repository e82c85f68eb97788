#include "data/CardFile.h"

#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::data {
namespace {

struct Card {
    std::size_t line;
    std::string number;
    std::string password;
    bool operator==(const Card&) const = default;
};

std::vector<Card> cardsOf(const CardFile& file) {
    std::vector<Card> cards;
    for (const CardLine& c : file.cards) {
        cards.push_back({c.line, c.cardNumber, c.cardPassword});
    }
    return cards;
}

struct Case {
    const char* name;
    std::string bytes;
    CardFileEncoding encoding;
    std::vector<Card> cards;
    std::vector<std::size_t> unreadable = {};
};

// 点卡 in both encodings; 卡号,卡密 as a header line.
const std::string kUtf8Card = "\xE7\x82\xB9\xE5\x8D\xA1";
const std::string kGbkCard = "\xB5\xE3\xBF\xA8";
const std::string kUtf8Header = "\xE5\x8D\xA1\xE5\x8F\xB7,\xE5\x8D\xA1\xE5\xAF\x86";
const std::string kGbkHeader = "\xBF\xA8\xBA\xC5\t\xBF\xA8\xC3\xDC";

class CardFileCases : public ::testing::TestWithParam<Case> {};

TEST_P(CardFileCases, ReadsTheCardsOfEachLine) {
    const Case& c = GetParam();
    const CardFile file = ParseCardFile(c.bytes, {});
    ASSERT_EQ(file.refusal, CardFileRefusal::None);
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(cardsOf(file), c.cards);
    std::vector<std::size_t> unreadable;
    for (const UnreadableLine& u : file.unreadable) {
        unreadable.push_back(u.line);
    }
    EXPECT_EQ(unreadable, c.unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, CardFileCases,
    ::testing::Values(
        Case{"Space", "A1 P1\nA2 P2\n", CardFileEncoding::Utf8, {{1, "A1", "P1"}, {2, "A2", "P2"}}},
        Case{"Tab", "A1\tP1", CardFileEncoding::Utf8, {{1, "A1", "P1"}}},
        Case{"Comma",
             "A1,P1\r\nA2,P2\r\n",
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}, {2, "A2", "P2"}}},
        Case{"Dashes", "A1----P1", CardFileEncoding::Utf8, {{1, "A1", "P1"}}},
        Case{"Bar", "A1|P1", CardFileEncoding::Utf8, {{1, "A1", "P1"}}},
        // The first separator on the line wins; the other one stays part of the password.
        Case{"FirstFound",
             "A1|P 1\nA2 P|2",
             CardFileEncoding::Utf8,
             {{1, "A1", "P 1"}, {2, "A2", "P|2"}}},
        Case{"DashInsideNumber", "A-1----P-1", CardFileEncoding::Utf8, {{1, "A-1", "P-1"}}},
        Case{"NumberAloneGetsPlaceholder", "A1\n", CardFileEncoding::Utf8, {{1, "A1", "0"}}},
        Case{"ThirdPieceDropped", "A1,P1,note", CardFileEncoding::Utf8, {{1, "A1", "P1"}}},
        Case{"BlankLinesSkippedNumbersKept",
             "\n  \nA3 P3\n\n",
             CardFileEncoding::Utf8,
             {{3, "A3", "P3"}}},
        Case{"EmptyFieldsUnreadable",
             ",P1\nA2,\nA3,P3",
             CardFileEncoding::Utf8,
             {{3, "A3", "P3"}},
             {1, 2}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Encodings, CardFileCases,
    ::testing::Values(
        Case{"Utf8", kUtf8Card + " P1", CardFileEncoding::Utf8, {{1, kGbkCard, "P1"}}},
        Case{"Utf8WithBom",
             "\xEF\xBB\xBF" + kUtf8Card + ",P1",
             CardFileEncoding::Utf8WithBom,
             {{1, kGbkCard, "P1"}}},
        Case{"Gbk", kGbkCard + "|P1\r\n", CardFileEncoding::Gbk, {{1, kGbkCard, "P1"}}},
        // 0x7C ("|") is also a GBK trail byte: the separator is never found inside a character.
        Case{"GbkTrailByteIsNotASeparator",
             "\x81\x7C|P1",
             CardFileEncoding::Gbk,
             {{1, "\x81\x7C", "P1"}}},
        Case{"Utf8HeaderSkipped",
             kUtf8Header + "\nA1,P1",
             CardFileEncoding::Utf8,
             {{2, "A1", "P1"}}},
        Case{"GbkHeaderSkipped",
             kGbkHeader + "\n" + kGbkCard + "\tP1",
             CardFileEncoding::Gbk,
             {{2, kGbkCard, "P1"}}},
        // Only the first line is a header: the same text later is a card.
        Case{"HeaderOnlyFirst",
             "A1,P1\n" + kUtf8Header,
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}, {2, "\xBF\xA8\xBA\xC5", "\xBF\xA8\xC3\xDC"}}},
        // An emoji has no GBK form: that line cannot be stored, the others can.
        Case{"Utf8WithoutGbkForm",
             "A1 P1\nA2 \xF0\x9F\x98\x80\n",
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}},
             {2}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct Refusal {
    const char* name;
    std::string bytes;
    CardFileRefusal refusal;
    std::size_t line;
};

class CardFileRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(CardFileRefusals, RefusesTheWholeFileNamingTheLine) {
    const Refusal& r = GetParam();
    const CardFile file = ParseCardFile(r.bytes, {8, 8});
    EXPECT_EQ(file.refusal, r.refusal);
    EXPECT_EQ(file.refusedLine, r.line);
    EXPECT_TRUE(file.cards.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, CardFileRefusals,
    ::testing::Values(
        Refusal{"Binary", std::string("A1 P1\n\x89PNG\0\0", 12), CardFileRefusal::Binary, 0},
        Refusal{"LineOver4KiB", "A1 P1\n" + std::string(4097, 'x') + "\n",
                CardFileRefusal::LineTooLong, 2},
        Refusal{"NeitherUtf8NorGbk", "A1 P1\nA2 P2\nA3 \x81\x20\n", CardFileRefusal::NotText, 3},
        Refusal{"NumberLongerThanField", "A1 P1\n123456789 P2", CardFileRefusal::FieldTooLong, 2},
        Refusal{"PasswordLongerThanField", "A1 123456789", CardFileRefusal::FieldTooLong, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CardFile, RefusesAFileOverTheSizeLimitUnread) {
    testing::TempDir dir;
    const auto path = dir / "big.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << "A1 P1\n";
    }
    std::filesystem::resize_file(path, kMaxCardFileBytes + 1); // sparse: nothing is written
    EXPECT_EQ(ReadCardFile(path, {}).refusal, CardFileRefusal::TooLarge);
    EXPECT_EQ(ReadCardFile(dir / "missing.txt", {}).refusal, CardFileRefusal::Unreadable);
}

TEST(CardFile, ReadsAFileFromDiskAsItsBytes) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "cards.csv", "\xEF\xBB\xBF" + kUtf8Header + "\r\nA1,P1\r\nA2,P2\r\n");
    const CardFile file = ReadCardFile(dir / "cards.csv", {});
    EXPECT_EQ(file.encoding, CardFileEncoding::Utf8WithBom);
    EXPECT_EQ(cardsOf(file), (std::vector<Card>{{2, "A1", "P1"}, {3, "A2", "P2"}}));
    EXPECT_EQ(file.skippedLines, 1u);
    const auto stock = CardsOf(file, "item");
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(stock[1].itemName, "item");
    EXPECT_EQ(stock[1].cardPassword, "P2");
}

} // namespace
} // namespace quorvel::data
