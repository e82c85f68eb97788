#include "CatalogueFixture.h"
#include "support/Allot.h"

#include "text/Texts.h"

#include <QHeaderView>
#include <QPalette>

namespace quorvel::catalogue {
namespace {

using namespace quorvel::testing;

const QColor kGrey(192, 192, 192);

struct Card {
    std::string number;
    std::string password;
    bool operator==(const Card&) const = default;
};

void PrintTo(const Card& card, std::ostream* os) {
    *os << "{" << card.number << "|" << card.password << "}";
}

class StockPageTest : public CatalogueTest {
  protected:
    // Chooses the item from the chooser as the seller does.
    void choose(const std::string& item) {
        const int index = widgets.itemChooser->findText(ui::FromGbk(item));
        ASSERT_GE(index, 0) << item;
        widgets.itemChooser->setCurrentIndex(index);
        emit widgets.itemChooser->activated(index);
    }

    void enter(const QString& entry) {
        focus(widgets.cardEntry);
        widgets.cardEntry->setPlainText(entry); // what a paste leaves in the box
        click(widgets.addStockButton);
    }

    std::vector<Card> stored(const std::string& item) const {
        std::vector<Card> cards;
        for (const data::StockCard& card : tables->ReadStockCards(item)) {
            cards.push_back({card.cardNumber, card.cardPassword});
        }
        return cards;
    }

    std::vector<Card> listed() const {
        std::vector<Card> cards;
        for (int row = 0; row < widgets.stockList->model()->rowCount(); ++row) {
            cards.push_back({cell(widgets.stockList, row, 0), cell(widgets.stockList, row, 1)});
        }
        return cards;
    }

    std::vector<std::string> listedNumbers() const {
        std::vector<std::string> numbers;
        for (const Card& card : listed()) {
            numbers.push_back(card.number);
        }
        return numbers;
    }

    void watchAndChoose(const std::string& item) {
        addWatched(item);
        catalogue->RefreshLists();
        choose(item);
    }
};

struct EntryCase {
    const char* name;
    QString entry;
    std::vector<Card> cards; // none: nothing stored, the text stays in the box
};

// Each paste goes through the preview (入库 chosen) and is stored as the seller meant it.
TEST_F(StockPageTest, EntryLinesAndPieces) {
    const std::string missing(text::kMissingPassword.gbk);
    const std::vector<EntryCase> cases = {
        {"two lines", "A1 P1\nA2 P2", {{"A1", "P1"}, {"A2", "P2"}}},
        {"no space", "A3", {{"A3", missing}}},
        {"two spaces", "A4  P4", {{"A4", "P4"}}},
        {"leading space", " A5 P5", {{"A5", "P5"}}},
        {"spreadsheet row", "A6\tP6", {{"A6", "P6"}}},
        {"full-width space", QStringLiteral("A7\u3000P7"), {{"A7", "P7"}}},
        {"final line break", "A8 P8\n", {{"A8", "P8"}}},
        {"empty line", "A9 P9\n\nA10 P10", {{"A9", "P9"}, {"A10", "P10"}}},
        // A card entered twice is stored once; the preview lists the other.
        {"twice the same", "B1 P1\nB1 P1", {{"B1", "P1"}}},
        {"double-byte", QStringLiteral("\u5361 \u5BC6"), {{"\xBF\xA8", "\xC3\xDC"}}},
        {"third piece", "A11 P11 extra", {}},
        {"number moved into the password", "\tP12", {}},
    };
    watchAndChoose("item");
    addCards("item", {"old"});
    std::vector<Card> expected = {{"old", "pold"}};
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.choiceTexts.clear();
        dialogs.messages.clear();
        if (!c.cards.empty()) {
            dialogs.choices.push_back(0u); // 入库
        }
        enter(c.entry);
        EXPECT_EQ(dialogs.choiceTexts.size(), c.cards.empty() ? 0u : 1u);
        ASSERT_EQ(dialogs.messages.size(), 1u); // what was stored, or why nothing was
        expected.insert(expected.end(), c.cards.begin(), c.cards.end());
        EXPECT_EQ(stored("item"), expected);
        EXPECT_EQ(listed(), expected); // the list shows the new cards last
        if (c.cards.empty()) {
            EXPECT_EQ(widgets.cardEntry->toPlainText(), c.entry);
            continue;
        }
        EXPECT_EQ(widgets.cardEntry->toPlainText(), ui::Tr(text::kCardHint).replace("\r\n", "\n"));
        EXPECT_EQ(widgets.cardEntry->palette().color(QPalette::Text), kGrey);
    }
    EXPECT_TRUE(stored("").empty());
}

TEST_F(StockPageTest, AddWhileHintShowsDoesNothing) {
    watchAndChoose("item");
    click(widgets.addStockButton);
    EXPECT_TRUE(stored("item").empty());
    EXPECT_TRUE(stored("").empty());
}

TEST_F(StockPageTest, CardHintGoesOnFocusAndComesBackForSpacesOnly) {
    focus(widgets.cardEntry);
    EXPECT_EQ(widgets.cardEntry->toPlainText(), QString());
    QTest::keyClicks(widgets.cardEntry, QStringLiteral("  "));
    leaveBox();
    EXPECT_EQ(widgets.cardEntry->toPlainText(), ui::Tr(text::kCardHint).replace("\r\n", "\n"));
    focus(widgets.cardEntry);
    QTest::keyClicks(widgets.cardEntry, QStringLiteral("K1 S1"));
    leaveBox();
    EXPECT_EQ(widgets.cardEntry->toPlainText(), QStringLiteral("K1 S1"));
}

// Before, every refresh (each pass that delivered) cleared the chooser, and the next 增加入库
// stored the keys under the empty name, where no order finds them.
TEST_F(StockPageTest, TheChoiceSurvivesARefreshAndNoChoiceIsRefused) {
    watchAndChoose("item");
    addWatched("second");
    catalogue->RefreshLists();
    EXPECT_EQ(widgets.itemChooser->currentText(), QStringLiteral("item"));
    dialogs.choices.push_back(0u);
    enter(QStringLiteral("N1 S1"));
    EXPECT_EQ(stored("item"), (std::vector<Card>{{"N1", "S1"}}));

    widgets.itemChooser->setCurrentIndex(-1);
    enter(QStringLiteral("N2 S2"));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text, text::kChooseItemFirst.gbk);
    EXPECT_TRUE(stored("").empty());
    EXPECT_EQ(widgets.cardEntry->toPlainText(), QStringLiteral("N2 S2"));
}

TEST_F(StockPageTest, DeleteRemovesExactlyTheSelectedCards) {
    watchAndChoose("item");
    addCards("item", {"c1", "c2", "c3", "c4", "c5"});
    addCards("other", {"o1"});
    catalogue->LoadStockList();
    ASSERT_EQ(listedNumbers(), (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5"}));
    clickRow(widgets.stockList, 1);
    clickRow(widgets.stockList, 3, Qt::ControlModifier);
    // Asked first, naming how many keys go; Cancel keeps them all.
    dialogs.choices.push_back(1u);
    click(widgets.deleteStockButton);
    ASSERT_EQ(dialogs.choiceTexts.size(), 1u);
    EXPECT_EQ(dialogs.choiceTexts[0], std::string(text::kDeleteStockHead.gbk) + "2" +
                                          std::string(text::kDeleteStockTail.gbk));
    EXPECT_EQ(cardNumbers("item").size(), 5u);
    dialogs.choices.push_back(0u);
    click(widgets.deleteStockButton);
    EXPECT_EQ(cardNumbers("item"), (std::vector<std::string>{"c1", "c3", "c5"}));
    EXPECT_EQ(listedNumbers(), (std::vector<std::string>{"c1", "c3", "c5"}));
    EXPECT_EQ(cardNumbers("other"), std::vector<std::string>{"o1"});
}

TEST_F(StockPageTest, DeleteAfterTheWorkerTookACardKeepsToTheSelection) {
    watchAndChoose("item");
    addCards("item", {"c1", "c2", "c3", "c4"});
    catalogue->LoadStockList();
    clickRow(widgets.stockList, 2); // c3
    // The delivery worker takes the first card while the list still shows it.
    const auto taken =
        testing::Allot(tables->Directory(), "o", "item", 1, [](const data::StockCard& card) {
            return data::DeliveredRecord{card.itemName,     "o", "b", "1", card.cardNumber,
                                         card.cardPassword, "",  "t"};
        });
    ASSERT_TRUE(taken.taken());
    dialogs.choices.push_back(0u);
    click(widgets.deleteStockButton);
    EXPECT_EQ(cardNumbers("item"), (std::vector<std::string>{"c2", "c4"}));
    EXPECT_EQ(listedNumbers(), (std::vector<std::string>{"c2", "c4"}));
}

TEST_F(StockPageTest, ChooserAndListShowTheTablesWithFormWidths) {
    addWatched("b");
    addWatched("a");
    addCards("a", {"a1", "a2"});
    addCards("b", {"b1"});
    catalogue->LoadItemChooser();
    ASSERT_EQ(widgets.itemChooser->count(), 2);
    EXPECT_EQ(ui::ToGbk(widgets.itemChooser->itemText(0)), "b");
    EXPECT_EQ(widgets.itemChooser->currentIndex(), -1);
    choose("a");
    EXPECT_EQ(listed(), (std::vector<Card>{{"a1", "pa1"}, {"a2", "pa2"}}));
    // The hidden column names each card by its stable id.
    const std::vector<data::StockCard> cards = tables->ReadStockCards("a");
    EXPECT_EQ(cell(widgets.stockList, 1, 2), std::to_string(cards.at(1).id));
    QHeaderView* header = widgets.stockList->header();
    EXPECT_EQ(header->sectionSize(0), 200);
    EXPECT_EQ(header->sectionSize(1), 120);
    EXPECT_EQ(header->sectionSize(2), 0);
    EXPECT_EQ(ui::ToGbk(header->model()->headerData(0, Qt::Horizontal).toString()),
              text::kStockColumnNumber.gbk);
}

} // namespace
} // namespace quorvel::catalogue
