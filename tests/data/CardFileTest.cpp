#include "data/CardFile.h"
#include "data/CsvExport.h"
#include "data/TextEncoding.h"

#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvel::data {
namespace {

struct Card {
    std::size_t line;
    std::string number;
    std::string password;
    bool operator==(const Card&) const = default;
};

void PrintTo(const Card& card, std::ostream* os) {
    *os << "{" << card.line << ": " << GbkToUtf8Escaped(card.number) << " | "
        << GbkToUtf8Escaped(card.password) << "}";
}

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
    std::vector<std::pair<std::size_t, CardLineProblem>> refused = {};
};

// 点卡 in both encodings; 卡号,卡密 as a header line.
const std::string kUtf8Card = "\xE7\x82\xB9\xE5\x8D\xA1";
const std::string kGbkCard = "\xB5\xE3\xBF\xA8";
const std::string kUtf8Header = "\xE5\x8D\xA1\xE5\x8F\xB7,\xE5\x8D\xA1\xE5\xAF\x86";
const std::string kGbkHeader = "\xBF\xA8\xBA\xC5\t\xBF\xA8\xC3\xDC";
const std::string kUtf8FullSpace = "\xE3\x80\x80";
const std::string kGbkFullSpace = "\xA1\xA1";
// The headers of Quorvel's own exports, as CsvText writes them (UTF-8, quoted, CRLF).
const std::string kStockExportHeader =
    "\xEF\xBB\xBF\"\xE5\xAE\x9D\xE8\xB4\x9D\xE5\x90\x8D\xE7\xA7\xB0\",\"\xE5\xAE\x9D\xE8\xB4\x9D"
    "\xE5\x8D\xA1\xE5\x8F\xB7\",\"\xE5\xAE\x9D\xE8\xB4\x9D\xE5\x8D\xA1\xE5\xAF\x86\"\r\n";
constexpr auto kNoNumber = CardLineProblem::NoCardNumber;
constexpr auto kNoPassword = CardLineProblem::NoPassword;

class CardFileCases : public ::testing::TestWithParam<Case> {};

TEST_P(CardFileCases, StoresWhatTheSellerMeantOrRefusesTheLine) {
    const Case& c = GetParam();
    const CardFile file = ParseCardFile(c.bytes, {});
    ASSERT_EQ(file.refusal, CardFileRefusal::None);
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(cardsOf(file), c.cards);
    std::vector<std::pair<std::size_t, CardLineProblem>> refused;
    for (const UnreadableLine& u : file.unreadable) {
        refused.emplace_back(u.line, u.problem);
    }
    EXPECT_EQ(refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, CardFileCases,
    ::testing::Values(
        Case{"Space", "A1 P1\nA2 P2\n", CardFileEncoding::Utf8, {{1, "A1", "P1"}, {2, "A2", "P2"}}},
        Case{"Comma",
             "A1,P1\r\nA2,P2\r\n",
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}, {2, "A2", "P2"}}},
        Case{"Dashes", "A1----P1", CardFileEncoding::Utf8, {{1, "A1", "P1"}}},
        Case{"Bar", "A1|P1", CardFileEncoding::Utf8, {{1, "A1", "P1"}}},
        // The first separator on the line wins; the other one stays part of the password.
        Case{"FirstFound",
             "A1|P,1\nA2 P|2\nA3, P 3",
             CardFileEncoding::Utf8,
             {{1, "A1", "P,1"}, {2, "A2", "P|2"}, {3, "A3", "P 3"}}},
        Case{"DashInsideNumber", "A-1----P-1", CardFileEncoding::Utf8, {{1, "A-1", "P-1"}}},
        Case{"NumberAloneGetsPlaceholder", "A1\n", CardFileEncoding::Utf8, {{1, "A1", "0"}}},
        // A row copied from a spreadsheet: tab between the cells, a cell may hold spaces.
        Case{"SpreadsheetPaste",
             "A1\tP1\nA 2\tP 2\n\tP3\nA4\t\n",
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}, {2, "A 2", "P 2"}},
             {{3, kNoNumber}, {4, kNoPassword}}},
        // Two spaces, a leading space, full-width spaces: one separator, nothing moved.
        Case{"SpacesOfBothWidths",
             "A1  P1\n A2 P2\nA3" + kUtf8FullSpace + "P3\n" + kUtf8FullSpace + "A4 " +
                 kUtf8FullSpace + " P4 \n",
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}, {2, "A2", "P2"}, {3, "A3", "P3"}, {4, "A4", "P4"}}},
        Case{"GbkFullWidthSpace",
             kGbkCard + kGbkFullSpace + "P1",
             CardFileEncoding::Gbk,
             {{1, kGbkCard, "P1"}}},
        Case{"BlankAndSpaceOnlyLinesSkipped",
             "\n  \nA3 P3\n" + kUtf8FullSpace + "\n\t\n",
             CardFileEncoding::Utf8,
             {{3, "A3", "P3"}}},
        // More pieces than a number and a password: which is which would be a guess.
        Case{"ThirdPieceRefused",
             "A1,P1,note\nA2 P2 x\nA3 P3",
             CardFileEncoding::Utf8,
             {{3, "A3", "P3"}},
             {{1, CardLineProblem::TooManyPieces}, {2, CardLineProblem::TooManyPieces}}},
        Case{"EmptyFieldsRefused",
             ",P1\nA2,\nA3,P3\n\"\",P4",
             CardFileEncoding::Utf8,
             {{3, "A3", "P3"}},
             {{1, kNoNumber}, {2, kNoPassword}, {4, kNoNumber}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(
    QuotesAndLineEnds, CardFileCases,
    ::testing::Values(Case{"QuotedFieldsHoldSeparatorsAndQuotes",
                           "\"A,1\",\"P \"\"x\"\" 1\"\n\"A 2\" \"P2\"\n\"  A3 \",P3",
                           CardFileEncoding::Utf8,
                           {{1, "A,1", "P \"x\" 1"}, {2, "A 2", "P2"}, {3, "  A3 ", "P3"}}},
                      Case{"UnbalancedQuotesRefused",
                           "\"A1,P1\n\"A2\"x,P2\nA3,P3",
                           CardFileEncoding::Utf8,
                           {{3, "A3", "P3"}},
                           {{1, CardLineProblem::BadQuotes}, {2, CardLineProblem::BadQuotes}}},
                      // CR alone ends a line too: the third line is not lost.
                      Case{"CrOnly",
                           "A1 P1\rA2 P2\rA3 P3\r",
                           CardFileEncoding::Utf8,
                           {{1, "A1", "P1"}, {2, "A2", "P2"}, {3, "A3", "P3"}}},
                      Case{"MixedLineEnds",
                           "A1 P1\r\nA2 P2\nA3 P3\rA4 P4",
                           CardFileEncoding::Utf8,
                           {{1, "A1", "P1"}, {2, "A2", "P2"}, {3, "A3", "P3"}, {4, "A4", "P4"}}},
                      Case{"ControlBytesRefused",
                           "A1 P\x01\nA2\x1B[0m P2\nA3 P\x7F\nA4 P4",
                           CardFileEncoding::Utf8,
                           {{4, "A4", "P4"}},
                           {{1, CardLineProblem::ControlBytes},
                            {2, CardLineProblem::ControlBytes},
                            {3, CardLineProblem::ControlBytes}}}),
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
        // Lines of both encodings in one file: each read in its own, none mangled.
        Case{"LinesOfBothEncodings",
             kUtf8Card + " P1\n" + kGbkCard + " P2\n",
             CardFileEncoding::Mixed,
             {{1, kGbkCard, "P1"}, {2, kGbkCard, "P2"}}},
        // One line holding both: no reading of it is certain.
        Case{"BothEncodingsInOneLine",
             kGbkCard + " " + kUtf8Card + kUtf8Card + "\nA2 P2",
             CardFileEncoding::Utf8,
             {{2, "A2", "P2"}},
             {{1, CardLineProblem::MixedEncoding}}},
        Case{"NeitherEncodingRefusedByLine",
             "A1 P1\nA2 \x81\x20\n",
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}},
             {{2, CardLineProblem::NotText}}},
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
             {{2, CardLineProblem::NotGbk}}},
        Case{"FieldLongerThanItsColumnRefusedByLine",
             "A1 P1\n" + std::string(1025, 'x') + " P2",
             CardFileEncoding::Utf8,
             {{1, "A1", "P1"}},
             {{2, CardLineProblem::FieldTooLong}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Quorvel's own exports, written by the export code itself, read back exactly.
TEST(CardFile, OwnExportsImportBackExactly) {
    const std::vector<StockCard> stock = {
        {"\xD4\xC2\xBF\xA8", "A,1", "P \"1\""},
        {"\xD4\xC2\xBF\xA8", " A2", "P2 "},
        {"other", "B1", "b1"},
        {"\xD4\xC2\xBF\xA8", kGbkCard, "P" + kGbkFullSpace + "3"}};
    CardFile file = ParseCardFile(CsvText(StockHeader(), StockRows(stock)), {});
    EXPECT_EQ(file.layout, CardFileLayout::StockExport);
    EXPECT_EQ(file.skippedLines, 1u);
    KeepItem(file, "\xD4\xC2\xBF\xA8");
    EXPECT_EQ(cardsOf(file), (std::vector<Card>{{2, "A,1", "P \"1\""},
                                                {3, " A2", "P2 "},
                                                {5, kGbkCard,
                                                 "P\xA1\xA1"
                                                 "3"}}));
    ASSERT_EQ(file.unreadable.size(), 1u);
    EXPECT_EQ(file.unreadable[0].line, 4u);
    EXPECT_EQ(file.unreadable[0].problem, CardLineProblem::OtherItem);

    const std::vector<DeliveredRecord> sold = {
        {"\xD4\xC2\xBF\xA8", "O1", "buyer", "2", "K1", "S,1", "", "2026\xC4\xEA"},
        {"\xD4\xC2\xBF\xA8", "O1", "buyer", "2", "K2", "S2", "", "2026\xC4\xEA"}};
    file = ParseCardFile(CsvText(DeliveredHeader(), DeliveredRows(sold)), {});
    EXPECT_EQ(file.layout, CardFileLayout::DeliveredExport);
    KeepItem(file, "\xD4\xC2\xBF\xA8");
    EXPECT_EQ(cardsOf(file), (std::vector<Card>{{2, "K1", "S,1"}, {3, "K2", "S2"}}));
    EXPECT_TRUE(file.unreadable.empty());

    // Before, the export's header became a key and each row's item its card number.
    const CardFile bare = ParseCardFile(kStockExportHeader + "\"x\",\"A1\"\r\n", {});
    EXPECT_TRUE(bare.cards.empty());
    ASSERT_EQ(bare.unreadable.size(), 1u);
    EXPECT_EQ(bare.unreadable[0].problem, CardLineProblem::ColumnCount);
}

TEST(CardFile, CountsTheLinesWithoutAPassword) {
    const CardFile file = ParseCardFile("A1\nA2 P2\nA3\n", {});
    EXPECT_EQ(file.numberOnly, 2u);
    EXPECT_TRUE(file.cards[0].numberOnly);
    EXPECT_FALSE(file.cards[1].numberOnly);
}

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

INSTANTIATE_TEST_SUITE_P(BadInput, CardFileRefusals,
                         ::testing::Values(Refusal{"Binary", std::string("A1 P1\n\x89PNG\0\0", 12),
                                                   CardFileRefusal::Binary, 0},
                                           Refusal{"LineOver4KiB",
                                                   "A1 P1\n" + std::string(4097, 'x') + "\n",
                                                   CardFileRefusal::LineTooLong, 2}),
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
