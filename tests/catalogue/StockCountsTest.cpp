// The stock counts in the window: the watch list's 库存 column, the chooser's list and the label
// beside it follow adds, deliveries and deletes.
#include "CatalogueFixture.h"
#include "support/Allot.h"

#include "catalogue/StockCounts.h"
#include "text/Texts.h"

namespace quorvel::catalogue {
namespace {

using namespace quorvel::testing;

const std::string kMonth = "\xD4\xC2\xBF\xA8"; // 月卡
const std::string kWeek = "\xD6\xDC\xBF\xA8";  // 周卡

class StockCountsTest : public CatalogueTest {
  protected:
    // The count each place shows for the item at row/index `i` of both lists.
    std::string column(int row) const {
        return cell(widgets.watchList, row, StockCounts::kStockColumn);
    }
    std::string inChooser(int index) const {
        return ui::ToGbk(widgets.itemChooser->itemData(index, StockCounts::kCountRole).toString());
    }
    std::string label() const { return ui::ToGbk(widgets.stockCount->text()); }
    std::string labelFor(const std::string& n) const {
        return std::string(text::kStockCountHead.gbk) + n;
    }
    void choose(int index) {
        widgets.itemChooser->setCurrentIndex(index);
        emit widgets.itemChooser->activated(index);
    }
};

TEST_F(StockCountsTest, FollowAddsDeliveriesAndDeletes) {
    addWatched(kMonth);
    addWatched(kWeek);
    addCards(kMonth, {"1", "2", "3"});
    catalogue->RefreshLists();
    EXPECT_EQ(ui::ToGbk(widgets.watchList->model()->headerData(2, Qt::Horizontal).toString()),
              text::kWatchColumnStock.gbk);
    EXPECT_EQ(column(0), "3");
    EXPECT_EQ(column(1), "0");
    EXPECT_EQ(inChooser(0), "3");
    EXPECT_EQ(inChooser(1), "0");
    EXPECT_EQ(label(), labelFor("")) << "nothing chosen after a refresh";

    choose(1);
    EXPECT_EQ(label(), labelFor("0"));
    focus(widgets.cardEntry);
    widgets.cardEntry->setPlainText("W1 p\r\nW2 p");
    dialogs.choices.push_back(0u); // 入库, in the preview
    click(widgets.addStockButton);
    EXPECT_EQ(label(), labelFor("2"));
    EXPECT_EQ(inChooser(1), "2");
    EXPECT_EQ(column(1), "2");

    // A delivery takes two month cards; the pass's refresh shows it.
    ASSERT_TRUE(
        testing::Allot(tables->Directory(), "7001", kMonth, 2, [](const data::StockCard& c) {
            return data::DeliveredRecord{c.itemName,   "7001",         "b", "2",
                                         c.cardNumber, c.cardPassword, "",  "t"};
        }).taken());
    catalogue->RefreshLists();
    EXPECT_EQ(column(0), "1");
    EXPECT_EQ(inChooser(0), "1");

    choose(1);
    clickRow(widgets.stockList, 0);
    dialogs.choices.push_back(0u); // 删除
    click(widgets.deleteStockButton);
    EXPECT_EQ(label(), labelFor("1"));
    EXPECT_EQ(inChooser(1), "1");
    EXPECT_EQ(column(1), "1");
}

} // namespace
} // namespace quorvel::catalogue
