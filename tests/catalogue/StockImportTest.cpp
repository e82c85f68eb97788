// The stock page's ways in and out: duplicates caught on "增加入库", a file imported by the button
// or dropped on the entry box, the two edit buttons by stable id, and the exports.
#include "CatalogueFixture.h"
#include "support/Allot.h"

#include "data/OwnSettings.h"
#include "data/TextEncoding.h"
#include "support/TempDir.h"
#include "text/Texts.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace quorvel::catalogue {
namespace {

using namespace quorvel::testing;

namespace t = quorvel::text;
using Cards = std::vector<std::pair<std::string, std::string>>;

std::string gbk(const char* utf8) {
    return data::Utf8ToGbk(utf8).value();
}

class StockImportTest : public CatalogueTest {
  protected:
    void SetUp() override {
        addWatched("item");
        catalogue->RefreshLists();
        widgets.itemChooser->setCurrentIndex(0);
        emit widgets.itemChooser->activated(0);
    }
    void paste(const QString& entry) {
        focus(widgets.cardEntry);
        widgets.cardEntry->setPlainText(entry);
        click(widgets.addStockButton);
    }
    Cards stock(const std::string& item = "item") const {
        Cards cards;
        for (const data::StockCard& card : tables->ReadStockCards(item)) {
            cards.emplace_back(card.cardNumber, card.cardPassword);
        }
        return cards;
    }
    bool says(const std::string& text, const std::string& part) const {
        return text.find(part) != std::string::npos;
    }
    void selectRow(int row) {
        widgets.stockList->clearSelection();
        clickRow(widgets.stockList, row);
    }

    quorvel::testing::TempDir files;
};

TEST_F(StockImportTest, APasteIsPreviewedAndLeavesDuplicatesOut) {
    ASSERT_TRUE(tables->AddStockCards({{"other", "S1", "s1"}}));
    ASSERT_TRUE(tables->AppendDeliveredRecord(
        {"item", "ORDER-9", gbk("买家甲"), "1", "D1", "d1", "", gbk("2026年5月6日7时")}));
    dialogs.choices.push_back(0u); // 入库
    paste(QStringLiteral("N1 n1\nS1 s1\nD1\nN1 n1\nX1 x1 x2"));

    EXPECT_EQ(stock(), (Cards{{"N1", "n1"}}));
    ASSERT_EQ(dialogs.choiceTexts.size(), 1u);
    const std::string& preview = dialogs.choiceTexts[0];
    for (const char* part :
         {"来源：粘贴的文本", "可读取的卡密：4 张", "其中只有卡号（卡密存为 0）：1 张",
          "其中可入库：1 张", "其中重复：3 张", "第 2 行 卡号 S1 卡密 s1：已在库存中，宝贝：other",
          "第 3 行 卡号 D1 卡密 0：已发给买家 买家甲，发货时间 2026年5月6日7时，订单 ORDER-9",
          "第 4 行 卡号 N1 卡密 n1：与本次第 1 行重复", "无法读取的行：1 行",
          "第 5 行：多于卡号和卡密两段"}) {
        EXPECT_TRUE(says(preview, gbk(part))) << part << "\n" << data::GbkToUtf8Escaped(preview);
    }
    EXPECT_EQ(dialogs.choiceButtons[0],
              (std::vector<std::string>{std::string(t::kStoreButton.gbk),
                                        std::string(t::kStoreAnywayButton.gbk),
                                        std::string(t::kCancelButton.gbk)}));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(says(dialogs.messages.back().text, gbk("已入库 1 张卡密。重复 3 张，未入库：")));
    EXPECT_EQ(widgets.stockList->model()->rowCount(), 1);

    // Cancel in the preview stores nothing and keeps the text.
    dialogs.choices.push_back(2u);
    paste(QStringLiteral("N2 n2\nS1 s1"));
    EXPECT_EQ(stock(), (Cards{{"N1", "n1"}}));
    EXPECT_EQ(widgets.cardEntry->toPlainText(), QStringLiteral("N2 n2\nS1 s1"));

    // "仍然入库" stores the duplicates after all, for a key sold to many on purpose.
    dialogs.choices.push_back(1u);
    paste(QStringLiteral("N1 n1\nS1 s1"));
    EXPECT_EQ(stock(), (Cards{{"N1", "n1"}, {"N1", "n1"}, {"S1", "s1"}}));
    EXPECT_EQ(widgets.stockList->model()->rowCount(), 3);
    EXPECT_TRUE(says(dialogs.messages.back().text, gbk("已入库 2 张卡密。")));

    // A key already delivered is not stored again by "仍然入库" (before, it then went to a second
    // buyer), unless the seller chose for this item that one key goes to many buyers.
    dialogs.choices.push_back(1u);
    paste(QStringLiteral("D1 d1\nN3 n3"));
    EXPECT_EQ(stock(), (Cards{{"N1", "n1"}, {"N1", "n1"}, {"S1", "s1"}, {"N3", "n3"}}));
    EXPECT_TRUE(says(dialogs.messages.back().text, gbk("已入库 1 张卡密。重复 1 张，未入库：")));
    ASSERT_TRUE(data::OwnSettings(dir()).Write(data::SharedKeysKey("item"), "1").ok());
    dialogs.choices.push_back(1u);
    paste(QStringLiteral("D1 d1"));
    EXPECT_EQ(stock().back(), (std::pair<std::string, std::string>{"D1", "d1"}));
}

TEST_F(StockImportTest, AReadOnlyStockSaysSoAndKeepsTheSellersText) {
    std::filesystem::permissions(data::TableFile(dir(), data::TableId::Stock),
                                 std::filesystem::perms::owner_read);
    dialogs.choices.push_back(0u); // 入库
    paste(QStringLiteral("K1 P1"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, t::kStockReadOnly.gbk);
    EXPECT_EQ(dialogs.messages[0].icon, platform::DialogIcon::Error);
    EXPECT_EQ(widgets.cardEntry->toPlainText(), QStringLiteral("K1 P1"));
}

TEST_F(StockImportTest, WithoutDeliveredRecordsOnlyASharedKeysItemMayStoreUnchecked) {
    std::filesystem::remove(data::TableFile(dir(), data::TableId::Delivered));
    paste(QStringLiteral("K1 P1"));
    EXPECT_TRUE(stock().empty());
    EXPECT_EQ(dialogs.messages.back().text, t::kDeliveredUnavailable.gbk);
    EXPECT_EQ(widgets.cardEntry->toPlainText(), QStringLiteral("K1 P1"));

    ASSERT_TRUE(data::OwnSettings(dir()).Write(data::SharedKeysKey("item"), "1").ok());
    dialogs.choices.push_back(1u); // 取消
    paste(QStringLiteral("K1 P1"));
    EXPECT_TRUE(stock().empty());
    EXPECT_EQ(widgets.cardEntry->toPlainText(), QStringLiteral("K1 P1"));
    EXPECT_EQ(dialogs.choiceTexts.back(), t::kDeliveredUncheckedQuestion.gbk);
    dialogs.choices.push_back(0u); // 仍然入库
    click(widgets.addStockButton);
    EXPECT_EQ(stock(), (Cards{{"K1", "P1"}}));
}

TEST_F(StockImportTest, AFileIsPreviewedThenStoredWhole) {
    ASSERT_TRUE(tables->AddStockCards({{"item", "OLD", "old"}}));
    // GBK, with a header, a duplicate, a blank line and two lines that cannot be read.
    quorvel::testing::WriteBytes(
        files / "cards.txt", gbk("卡号,卡密\r\nA1,a1\r\nOLD,old\r\n\r\n,x\r\nA2----a2\r\nA3|\r\n"));
    dialogs.files.push_back(files / "cards.txt");
    dialogs.choices.push_back(2u); // 取消
    click(widgets.importButton);
    EXPECT_EQ(stock(), (Cards{{"OLD", "old"}}));
    ASSERT_EQ(dialogs.choiceTexts.size(), 1u);
    const std::string& preview = dialogs.choiceTexts[0];
    for (const char* part :
         {"文件：cards.txt", "编码：GBK", "入库到宝贝：item", "可读取的卡密：3 张",
          "其中可入库：2 张", "其中重复：1 张", "第 3 行 卡号 OLD 卡密 old：已在库存中，宝贝：item",
          "无法读取的行：2 行", "第 5 行：卡号为空", "第 7 行：卡密为空"}) {
        EXPECT_TRUE(says(preview, gbk(part))) << part << "\n" << data::GbkToUtf8Escaped(preview);
    }
    EXPECT_EQ(dialogs.choiceButtons[0].size(), 3u); // 入库, 仍然入库, 取消

    dialogs.files.push_back(files / "cards.txt");
    dialogs.choices.push_back(0u); // 入库
    click(widgets.importButton);
    EXPECT_EQ(stock(), (Cards{{"OLD", "old"}, {"A1", "a1"}, {"A2", "a2"}}));
    EXPECT_EQ(widgets.stockList->model()->rowCount(), 3);
    EXPECT_TRUE(says(dialogs.messages.back().text,
                     gbk("已入库 2 张卡密。重复 1 张，未入库：\r\n　　第 3 行 卡号 OLD")))
        << data::GbkToUtf8Escaped(dialogs.messages.back().text);
}

TEST_F(StockImportTest, ARefusedOrDroppedFile) {
    quorvel::testing::WriteBytes(files / "big-line.txt", "A1 P1\n" + std::string(5000, 'x') + "\n");
    dialogs.files.push_back(files / "big-line.txt");
    click(widgets.importButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, gbk("第 2 行超过 4 KB，未导入任何卡密。"));
    EXPECT_TRUE(stock().empty());

    // A file dropped on the entry box is imported the same way.
    quorvel::testing::WriteBytes(files / "drop.csv", "D1,d1\nD2,d2\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((files / "drop.csv").string()))});
    QWidget* viewport = widgets.cardEntry->viewport();
    const QPointF at(viewport->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    dialogs.choices.push_back(0u);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(stock(), (Cards{{"D1", "d1"}, {"D2", "d2"}}));
    EXPECT_TRUE(widgets.cardEntry->toPlainText().startsWith(ui::Tr(t::kCardHint).left(8)));
}

TEST_F(StockImportTest, TheEditButtonsChangeTheCardByItsIdNotItsRow) {
    ASSERT_TRUE(
        tables->AddStockCards({{"item", "A", "a"}, {"item", "B", "b"}, {"item", "C", "c"}}));
    catalogue->LoadStockList();
    // The delivery takes card A after the list was loaded: every record number below it moves.
    ASSERT_TRUE(testing::Allot(tables->Directory(), "O1", "item", 1, [](const data::StockCard& c) {
                    return data::DeliveredRecord{c.itemName,   "O1",           "b", "1",
                                                 c.cardNumber, c.cardPassword, "",  "t"};
                }).taken());

    selectRow(0); // still shows A
    dialogs.answers.push_back("A2");
    click(widgets.editNumberButton);
    EXPECT_EQ(dialogs.currentValues.back(), "A");
    EXPECT_EQ(dialogs.messages.back().text, t::kCardGone.gbk);
    EXPECT_EQ(stock(), (Cards{{"B", "b"}, {"C", "c"}}));

    selectRow(1); // C, now the second row after the reload
    dialogs.answers.push_back("c2");
    click(widgets.editPasswordButton);
    EXPECT_EQ(dialogs.currentValues.back(), "c");
    EXPECT_EQ(stock(), (Cards{{"B", "b"}, {"C", "c2"}}));

    // A change that makes a duplicate is refused, naming where the other card is.
    selectRow(0);
    dialogs.answers.push_back("C");
    click(widgets.editNumberButton);
    EXPECT_EQ(stock(), (Cards{{"C", "b"}, {"C", "c2"}})); // same number, other password
    const std::size_t shown = dialogs.messages.size();
    selectRow(0);
    dialogs.answers.push_back("c2");
    click(widgets.editPasswordButton);
    ASSERT_EQ(dialogs.messages.size(), shown + 1);
    EXPECT_EQ(dialogs.messages.back().text, std::string(t::kEditDuplicate.gbk) + "\r\n" +
                                                std::string(t::kInStockUnder.gbk) + "item");
    EXPECT_EQ(stock(), (Cards{{"C", "b"}, {"C", "c2"}}));
    selectRow(0);
    dialogs.answers.push_back(std::nullopt); // Cancel changes nothing
    click(widgets.editPasswordButton);
    EXPECT_EQ(stock(), (Cards{{"C", "b"}, {"C", "c2"}}));
}

TEST_F(StockImportTest, ExportsTheStockAndTheDeliveredRecordsOfARange) {
    ASSERT_TRUE(tables->AddStockCards({{"item", "A", "a"}, {"item", "B", "b"}}));
    dialogs.files.push_back(files / "stock.csv");
    click(widgets.exportStockButton);
    EXPECT_EQ(dialogs.suggestedNames.back(), t::kExportStockFileName.gbk);
    EXPECT_EQ(quorvel::testing::ReadBytes(files / "stock.csv"),
              "\xEF\xBB\xBF\"宝贝名称\",\"宝贝卡号\",\"宝贝卡密\"\r\n\"item\",\"A\",\"a\"\r\n"
              "\"item\",\"B\",\"b\"\r\n");

    for (const char* when : {"2026年1月1日", "2026年1月2日3时", "2026年1月3日"}) {
        ASSERT_TRUE(
            tables->AppendDeliveredRecord({"item", "O", "buyer", "1", "K", "P", "", gbk(when)}));
    }
    dialogs.ranges.push_back(platform::DateRange{{2026, 1, 2}, {2026, 1, 3}});
    dialogs.files.push_back(files / "sold.csv");
    click(widgets.exportDeliveredButton);
    EXPECT_TRUE(says(dialogs.messages.back().text, gbk("已导出 2 条记录到：")));
    const std::string sold = quorvel::testing::ReadBytes(files / "sold.csv");
    EXPECT_TRUE(says(sold, "2026年1月2日3时"));
    EXPECT_FALSE(says(sold, "2026年1月1日"));

    // A file that cannot be written leaves nothing and says so.
    dialogs.files.push_back(files / "missing-dir" / "x.csv");
    click(widgets.exportStockButton);
    EXPECT_EQ(dialogs.messages.back().text, t::kExportFailed.gbk);
}

} // namespace
} // namespace quorvel::catalogue
