#include "data/Tables.h"

#include "DataTestSupport.h"
#include "data/RecordTable.h"
#include "data/ShippedTables.h"
#include "support/Allot.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quorvel::data {
namespace {

using Place = DuplicateCard::Place;

class StockImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(CreateShippedTables(m_dir.path(), &why)) << why;
    }
    std::filesystem::path file(TableId id) const { return TableFile(m_dir.path(), id); }

    static std::vector<StockCard>
    batch(const std::string& item, const std::vector<std::pair<std::string, std::string>>& cards) {
        std::vector<StockCard> list;
        for (const auto& [number, password] : cards) {
            list.push_back({item, number, password});
        }
        return list;
    }
    std::vector<std::pair<std::string, std::string>> stock(const std::string& item) const {
        std::vector<std::pair<std::string, std::string>> cards;
        for (const StockCard& card : m_tables.ReadStockCards(item)) {
            cards.emplace_back(card.cardNumber, card.cardPassword);
        }
        return cards;
    }
    void deliver(const std::string& number, const std::string& password) {
        ASSERT_TRUE(m_tables.AppendDeliveredRecord(
            {"old item", "ORDER-7", "buyer-y", "1", number, password, "", "2026年3月4日5时"}));
    }
    // SQL straight on a table file, as another program would run it.
    void sql(TableId id, const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file(id).c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    testing::TempDir m_dir;
    Tables m_tables{m_dir.path()};
};

TEST_F(StockImportTest, FindsDuplicatesInStockRecordsAndTheBatchItself) {
    ASSERT_TRUE(m_tables.AddStockCards(batch("item X", {{"S1", "p1"}, {"S2", "0"}})));
    deliver("D1", "d1");
    const auto cards = batch("item A", {{"N1", "n1"},    // new
                                        {"S1", "p1"},    // in stock under another item
                                        {"S1", "other"}, // same number, other password: new
                                        {"S2", "p2"},    // stocked without a password
                                        {"D1", "d1"},    // delivered
                                        {"N1", "n1"},    // repeats line 0
                                        {"D1", "0"},     // a number alone matches the record
                                        {"N1", "0"}});   // a number alone repeats line 0
    const StockImport result = m_tables.ImportStockCards(cards, DuplicatePolicy::Skip);
    ASSERT_EQ(result.outcome, StockWrite::Done);
    EXPECT_EQ(result.stored, 2u);
    std::vector<std::pair<std::size_t, Place>> found;
    for (const auto& d : result.duplicates) {
        found.emplace_back(d.index, d.place);
    }
    EXPECT_EQ(found, (std::vector<std::pair<std::size_t, Place>>{{1, Place::InStock},
                                                                 {3, Place::InStock},
                                                                 {4, Place::Delivered},
                                                                 {5, Place::InBatch},
                                                                 {6, Place::Delivered},
                                                                 {7, Place::InBatch}}));
    EXPECT_EQ(result.duplicates[0].itemName, "item X");
    EXPECT_EQ(result.duplicates[2].buyerNick, "buyer-y");
    EXPECT_EQ(result.duplicates[2].orderNumber, "ORDER-7");
    EXPECT_EQ(result.duplicates[2].deliveredAt, "2026年3月4日5时");
    EXPECT_EQ(result.duplicates[3].firstIndex, 0u);
    EXPECT_EQ(stock("item A"),
              (std::vector<std::pair<std::string, std::string>>{{"N1", "n1"}, {"S1", "other"}}));
}

TEST_F(StockImportTest, StoreKeepsEveryCardAndCheckOnlyStoresNothing) {
    ASSERT_TRUE(m_tables.AddStockCards(batch("item", {{"K", "k"}})));
    const auto cards = batch("item", {{"K", "k"}, {"K", "k"}});
    const StockImport check = m_tables.ImportStockCards(cards, DuplicatePolicy::CheckOnly);
    EXPECT_EQ(check.outcome, StockWrite::Done);
    EXPECT_EQ(check.duplicates.size(), 2u);
    EXPECT_EQ(stock("item").size(), 1u);
    const StockImport anyway = m_tables.ImportStockCards(cards, DuplicatePolicy::Store);
    EXPECT_EQ(anyway.outcome, StockWrite::Done);
    EXPECT_EQ(anyway.stored, 2u);
    EXPECT_EQ(stock("item").size(), 3u);
}

TEST_F(StockImportTest, AFailingWriteStoresNothingOfTheBatch) {
    // The third insert fails as a full disk would make it fail.
    sql(TableId::Stock, "CREATE TRIGGER full BEFORE INSERT ON records WHEN new.f2 = x'4333' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const auto cards = batch("item", {{"C1", "1"}, {"C2", "2"}, {"C3", "3"}, {"C4", "4"}});
    for (const auto policy : {DuplicatePolicy::Skip, DuplicatePolicy::Store}) {
        const StockImport result = m_tables.ImportStockCards(cards, policy);
        EXPECT_EQ(result.outcome, StockWrite::Failed);
        EXPECT_EQ(result.stored, 0u);
        EXPECT_TRUE(stock("item").empty());
    }
}

TEST_F(StockImportTest, RefusesWhatItCannotStoreWhole) {
    const std::string tooLong(1025, 'x');
    const StockImport longCard = m_tables.ImportStockCards(
        batch("item", {{"A", "a"}, {"B", tooLong}}), DuplicatePolicy::Skip);
    EXPECT_EQ(longCard.outcome, StockWrite::FieldTooLong);
    EXPECT_EQ(longCard.tooLongIndex, 1u);
    EXPECT_TRUE(stock("item").empty());

    // The check needs 已发卡密; storing anyway does not.
    std::filesystem::remove(file(TableId::Delivered));
    EXPECT_EQ(m_tables.ImportStockCards(batch("item", {{"A", "a"}}), DuplicatePolicy::Skip).outcome,
              StockWrite::DeliveredUnavailable);
    EXPECT_EQ(
        m_tables.ImportStockCards(batch("item", {{"A", "a"}}), DuplicatePolicy::Store).outcome,
        StockWrite::Done);

    testing::MakeReadOnly(file(TableId::Stock));
    const std::string before = testing::ReadBytes(file(TableId::Stock));
    EXPECT_EQ(
        m_tables.ImportStockCards(batch("item", {{"B", "b"}}), DuplicatePolicy::Store).outcome,
        StockWrite::ReadOnly);
    EXPECT_EQ(testing::ReadBytes(file(TableId::Stock)), before);
}

TEST_F(StockImportTest, AStockHeldByAnotherProgramIsBusyAndGetsNothing) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file(TableId::Stock).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Waits out the busy time-out (10 s), then gives up without writing.
    const StockImport result =
        m_tables.ImportStockCards(batch("item", {{"A", "a"}}), DuplicatePolicy::Skip);
    EXPECT_EQ(result.outcome, StockWrite::Busy);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(stock("item").empty());
}

TEST_F(StockImportTest, EditsACardByItsStableIdOnly) {
    ASSERT_TRUE(
        m_tables.AddStockCards(batch("item", {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}})));
    deliver("R", "r");
    const auto listed = m_tables.ReadStockCards("item");
    // The delivery takes the first card after the list was read: record numbers move, ids stay.
    ASSERT_TRUE(testing::Allot(m_tables.Directory(), "O1", "item", 1, [](const StockCard& c) {
                    return DeliveredRecord{c.itemName,   "O1",           "b", "1",
                                           c.cardNumber, c.cardPassword, "",  "t"};
                }).taken());
    EXPECT_EQ(m_tables.ModifyStockCard(listed[2].id, "C2", std::nullopt).outcome, StockWrite::Done);
    EXPECT_EQ(m_tables.ModifyStockCard(listed[3].id, std::nullopt, "d2").outcome, StockWrite::Done);
    EXPECT_EQ(m_tables.ModifyStockCard(listed[0].id, "A2", std::nullopt).outcome, StockWrite::Gone);
    EXPECT_EQ(stock("item"), (std::vector<std::pair<std::string, std::string>>{
                                 {"B", "b"}, {"C2", "c"}, {"D", "d2"}}));

    // Duplicates are refused, against the stock and against the delivered records.
    const StockEdit same = m_tables.ModifyStockCard(listed[1].id, "C2", "c");
    EXPECT_EQ(same.outcome, StockWrite::Duplicate);
    EXPECT_EQ(same.duplicate.place, Place::InStock);
    const StockEdit sold = m_tables.ModifyStockCard(listed[1].id, "R", "r");
    EXPECT_EQ(sold.outcome, StockWrite::Duplicate);
    EXPECT_EQ(sold.duplicate.place, Place::Delivered);
    EXPECT_EQ(sold.duplicate.buyerNick, "buyer-y");
    // A card is no duplicate of itself.
    EXPECT_EQ(m_tables.ModifyStockCard(listed[1].id, "B", "b").outcome, StockWrite::Done);
    EXPECT_EQ(m_tables.ModifyStockCard(listed[1].id, std::string(1025, 'x'), std::nullopt).outcome,
              StockWrite::FieldTooLong);
    EXPECT_EQ(stock("item").front(), (std::pair<std::string, std::string>{"B", "b"}));
}

} // namespace
} // namespace quorvel::data
