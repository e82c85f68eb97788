#include "CatalogueFixture.h"

#include "text/Gbk.h"
#include "text/Texts.h"

#include <QHeaderView>

#include <thread>

namespace quorvel::catalogue {
namespace {

using namespace quorvel::testing;

class DeliveredGridTest : public CatalogueTest {
  protected:
    int rows() const { return widgets.deliveredGrid->model()->rowCount(); }

    std::vector<std::string> row(int r) const {
        std::vector<std::string> cells;
        for (int column = 0; column < 8; ++column) {
            cells.push_back(cell(widgets.deliveredGrid, r, column));
        }
        return cells;
    }

    static std::vector<std::string> fields(const data::DeliveredRecord& r) {
        return {r.itemName,   r.orderNumber,  r.buyerNick, r.quantity,
                r.cardNumber, r.cardPassword, r.remark,    r.deliveredAt};
    }
};

TEST_F(DeliveredGridTest, HeaderRowAndWidths) {
    QHeaderView* header = widgets.deliveredGrid->horizontalHeader();
    const std::vector<text::FixedText> names = {
        text::kFieldItemName,   text::kFieldOrderNumber,    text::kFieldBuyerNick,
        text::kFieldQuantity,   text::kFieldSentCardNumber, text::kFieldSentCardPassword,
        text::kFieldSentRemark, text::kFieldDeliveredAt};
    const std::vector<int> widths = {140, 200, 90, 90, 200, 200, 200, 200};
    ASSERT_EQ(widgets.deliveredGrid->model()->columnCount(), 8);
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(ui::ToGbk(header->model()->headerData(column, Qt::Horizontal).toString()),
                  names[static_cast<size_t>(column)].gbk);
        EXPECT_EQ(header->sectionSize(column), widths[static_cast<size_t>(column)]);
    }
    EXPECT_EQ(rows(), 0);
    catalogue->LoadDeliveredGrid();
    EXPECT_EQ(rows(), 0); // an empty table: the header row alone
}

TEST_F(DeliveredGridTest, OneRowPerRecordExactlyAsStored) {
    const std::string midnight = text::DeliveryTimeText(2013, 1, 5, 0, 0, 0);
    const std::vector<data::DeliveredRecord> records = {
        {"\xB1\xA6\xB1\xB4 A", "1001", "buyer", "3", "k1", "p1", "", "2013\xC4\xEA"},
        {"\xB1\xA6\xB1\xB4 A", "1001", "buyer", "3", "k2", "p2", "", "2013\xC4\xEA"},
        {"\xB1\xA6\xB1\xB4 A", "1001", "buyer", "3", "k3", "0", "", "2013\xC4\xEA"},
        {"item B ", "1002", "other", "1", "k4", "p4", "remark", midnight},
    };
    for (const data::DeliveredRecord& record : records) {
        ASSERT_TRUE(tables->AppendDeliveredRecord(record));
    }
    catalogue->LoadDeliveredGrid();
    ASSERT_EQ(rows(), 4);
    // Newest first: the last record is row 0.
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(row(r), fields(records[static_cast<size_t>(3 - r)]));
    }
    EXPECT_EQ(cell(widgets.deliveredGrid, 0, 7), "2013\xC4\xEA"
                                                 "1\xD4\xC2"
                                                 "5\xC8\xD5");
    // Read-only: nothing typed into the grid reaches the model.
    QAbstractItemModel* model = widgets.deliveredGrid->model();
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("x")));
}

TEST_F(DeliveredGridTest, RefillRebuildsAndAMissingTableKeepsTheGrid) {
    ASSERT_TRUE(tables->AppendDeliveredRecord({"a", "1", "b", "1", "k", "p", "", "t"}));
    catalogue->LoadDeliveredGrid();
    ASSERT_TRUE(tables->AppendDeliveredRecord({"a", "2", "b", "1", "k2", "p2", "", "t"}));
    catalogue->RefreshLists();
    ASSERT_EQ(rows(), 2);

    std::filesystem::remove(data::TableFile(dir(), data::TableId::Delivered));
    catalogue->LoadDeliveredGrid();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(widgets.deliveredGrid, 0, 1), "2");
    EXPECT_EQ(ui::ToGbk(widgets.deliveredGrid->model()->headerData(0, Qt::Horizontal).toString()),
              text::kFieldItemName.gbk);
}

// A refresh reads only what was appended; anything else that changed the table (a purge, a
// restored older file) is seen and the rows are rebuilt from scratch.
TEST_F(DeliveredGridTest, ARefreshAddsNewRecordsOnTopAndRebuildsWhenTheTableWasReplaced) {
    for (const char* order : {"1", "2"}) {
        ASSERT_TRUE(tables->AppendDeliveredRecord({"a", order, "b", "1", "k", "p", "", "t"}));
    }
    catalogue->LoadDeliveredGrid();
    ASSERT_EQ(rows(), 2);
    ASSERT_TRUE(tables->AppendDeliveredRecord({"a", "3", "b", "1", "k", "p", "", "t"}));
    catalogue->LoadDeliveredGrid();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(widgets.deliveredGrid, 0, 1), "3");
    EXPECT_EQ(cell(widgets.deliveredGrid, 2, 1), "1");

    // The table replaced by one with other records (fewer up to the last id held).
    const std::filesystem::path other = dir() / "other";
    std::filesystem::create_directories(other);
    ASSERT_TRUE(data::CreateShippedTables(other));
    ASSERT_TRUE(data::Tables(other).AppendDeliveredRecord({"x", "9", "b", "1", "k", "p", "", "t"}));
    std::filesystem::copy_file(data::TableFile(other, data::TableId::Delivered),
                               data::TableFile(dir(), data::TableId::Delivered),
                               std::filesystem::copy_options::overwrite_existing);
    catalogue->LoadDeliveredGrid();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(widgets.deliveredGrid, 0, 1), "9");
    EXPECT_EQ(catalogue->DeliveredRecords().size(), 1u);
}

TEST_F(DeliveredGridTest, SearchFindsByOrderBuyerItemOrCardNumberAndKeepsUpWithNewRecords) {
    const std::string item(text::kDeliveredTable.gbk); // any GBK title
    const std::vector<data::DeliveredRecord> records = {
        {item + " 30", "20260101", "Alice", "1", "KEY-aa", "p", "", "t"},
        {"week", "20260102", "bob", "1", "key-bb", "p", "", "t"},
        {"week", "20260103", "carol", "1", "zz", "PW-Alice", "", "t"}, // passwords are not searched
    };
    for (const auto& record : records) {
        ASSERT_TRUE(tables->AppendDeliveredRecord(record));
    }
    catalogue->LoadDeliveredGrid();
    struct Case {
        QString typed;
        std::vector<std::string> orders; // newest first
    };
    const Case cases[] = {
        {QStringLiteral("20260102"), {"20260102"}},
        {QStringLiteral("ALICE"), {"20260101"}},                             // ASCII case ignored
        {QStringLiteral("key-"), {"20260102", "20260101"}},                  // card numbers
        {ui::FromGbk(std::string(text::kDeliveredTable.gbk)), {"20260101"}}, // item
        {QStringLiteral("  bob "), {"20260102"}}, // blanks around ignored
        {QStringLiteral("nothing"), {}},
        {QString(), {"20260103", "20260102", "20260101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        widgets.deliveredSearch->setText(c.typed);
        std::vector<std::string> shown;
        for (int r = 0; r < rows(); ++r) {
            shown.push_back(cell(widgets.deliveredGrid, r, 1));
        }
        EXPECT_EQ(shown, c.orders);
    }
    // While a search is on, a new matching record comes in on top, a non-matching one stays out.
    widgets.deliveredSearch->setText(QStringLiteral("bob"));
    ASSERT_TRUE(tables->AppendDeliveredRecord({"week", "20260104", "Bob", "1", "k", "p", "", "t"}));
    ASSERT_TRUE(tables->AppendDeliveredRecord({"week", "20260105", "dan", "1", "k", "p", "", "t"}));
    catalogue->LoadDeliveredGrid();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(widgets.deliveredGrid, 0, 1), "20260104");
    EXPECT_EQ(ui::ToGbk(widgets.deliveredSearchCount->text()),
              ui::ToGbk(QStringLiteral("找到 2 条")));
    widgets.deliveredSearch->clear();
    EXPECT_EQ(rows(), 5);
}

TEST_F(DeliveredGridTest, RefreshFromTheWorkerRunsOnTheUiThread) {
    ASSERT_TRUE(tables->AppendDeliveredRecord({"a", "1", "b", "1", "k", "p", "", "t"}));
    addWatched("w");
    std::thread worker([this] { catalogue->RefreshLists(); });
    worker.join();
    EXPECT_EQ(rows(), 0); // nothing touched from the worker
    QApplication::processEvents();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(widgets.watchList->model()->rowCount(), 1);
    EXPECT_EQ(widgets.itemChooser->count(), 1);
}

} // namespace
} // namespace quorvel::catalogue
