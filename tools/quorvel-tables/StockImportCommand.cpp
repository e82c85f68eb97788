#include "StockImportCommand.h"

#include "common/GbkUtf8.h"
#include "data/CardFile.h"
#include "data/OwnSettings.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"

#include <algorithm>

namespace quorvel::tools {

namespace {

constexpr std::size_t kListed = 10;

const char* refusalText(data::CardFileRefusal refusal) {
    switch (refusal) {
    case data::CardFileRefusal::Unreadable:
        return "cannot be read";
    case data::CardFileRefusal::TooLarge:
        return "is over 100 MiB";
    case data::CardFileRefusal::Binary:
        return "is not a text file";
    case data::CardFileRefusal::LineTooLong:
        return "is over 4 KiB";
    case data::CardFileRefusal::None:
        break;
    }
    return "";
}

const char* problemText(data::CardLineProblem problem) {
    using P = data::CardLineProblem;
    switch (problem) {
    case P::NoCardNumber:
        return "no card number";
    case P::NoPassword:
        return "no password after the separator";
    case P::NotGbk:
        return "a character the tables cannot store";
    case P::NotText:
        return "neither UTF-8 nor GBK text";
    case P::MixedEncoding:
        return "UTF-8 and GBK mixed in one line";
    case P::ControlBytes:
        return "a control character";
    case P::TooManyPieces:
        return "more pieces than a number and a password, and no header says which is which";
    case P::BadQuotes:
        return "unbalanced quotes";
    case P::ColumnCount:
        return "not as many columns as the header";
    case P::FieldTooLong:
        return "a card number or password longer than its field";
    case P::OtherItem:
        return "belongs to another item";
    }
    return "";
}

const char* writeText(data::StockWrite outcome) {
    switch (outcome) {
    case data::StockWrite::CannotOpen:
        return "the stock table cannot be opened";
    case data::StockWrite::ReadOnly:
        return "the stock table is read-only";
    case data::StockWrite::Busy:
        return "the stock table is in use by another program";
    case data::StockWrite::DeliveredUnavailable:
        return "the delivered table cannot be opened, so duplicates cannot be checked";
    case data::StockWrite::FieldTooLong:
        return "a card number or password is longer than its field";
    default:
        break;
    }
    return "the write failed";
}

// Where a duplicate already is, without the card itself.
std::string placeOf(const data::DuplicateCard& d, const data::CardFile& file) {
    switch (d.place) {
    case data::DuplicateCard::Place::InStock:
        return "in stock under item \"" + GbkToUtf8Display(d.itemName) + "\"";
    case data::DuplicateCard::Place::Delivered:
        return "already delivered, order " + GbkToUtf8Display(d.orderNumber);
    case data::DuplicateCard::Place::InBatch:
        break;
    }
    return "repeats line " + std::to_string(file.cards[d.firstIndex].line);
}

void printRead(const data::CardFile& file, std::ostream& out) {
    out << "read " << file.cards.size() << " cards, " << file.unreadable.size()
        << " unreadable lines, " << file.skippedLines << " blank or header lines\n";
    if (file.numberOnly > 0) {
        out << "number only (password stored as 0): " << file.numberOnly << "\n";
    }
    for (std::size_t i = 0; i < std::min(file.unreadable.size(), kListed); ++i) {
        out << "unreadable: line " << file.unreadable[i].line << ": "
            << problemText(file.unreadable[i].problem) << "\n";
    }
}

} // namespace

int ImportCards(const std::string& dataDirectory, const std::string& item, const std::string& file,
                bool allowDuplicates, std::ostream& out, std::ostream& err) {
    std::string itemGbk;
    try {
        itemGbk = Utf8ToGbk(item);
    } catch (const ConversionError& e) {
        err << "quorvel-tables: the item name cannot be stored in GBK: " << e.what() << "\n";
        return 1;
    }
    const auto& fields = data::ShippedDefinition(data::TableId::Stock).fields;
    const data::CardFieldLimits limits{static_cast<std::size_t>(fields[1].maxLength),
                                       static_cast<std::size_t>(fields[2].maxLength)};
    data::CardFile cards = data::ReadCardFile(file, limits);
    if (cards.refusal != data::CardFileRefusal::None) {
        err << "quorvel-tables: nothing stored: ";
        if (cards.refusedLine != 0) {
            err << "line " << cards.refusedLine << " ";
        } else {
            err << file << " ";
        }
        err << refusalText(cards.refusal) << "\n";
        return 1;
    }
    data::KeepItem(cards, itemGbk);
    printRead(cards, out);
    data::Tables tables(dataDirectory);
    // --allow-duplicates follows the item's own rule: a key already delivered is stored again
    // only for an item whose keys go to many buyers.
    const bool shared = data::ItemSharesKeys(data::OwnSettings(dataDirectory), itemGbk);
    const data::DuplicatePolicy policy = !allowDuplicates ? data::DuplicatePolicy::Skip
                                         : shared         ? data::DuplicatePolicy::Store
                                                          : data::DuplicatePolicy::StoreUndelivered;
    const auto result = tables.ImportStockCards(data::CardsOf(cards, itemGbk), policy);
    if (result.outcome != data::StockWrite::Done) {
        err << "quorvel-tables: nothing stored: " << writeText(result.outcome)
            << (result.reason.empty() ? "" : ": " + result.reason) << "\n";
        return 1;
    }
    out << "stored " << result.stored << ", ";
    if (policy == data::DuplicatePolicy::Store) {
        out << "duplicates not checked (--allow-duplicates, the item shares keys)\n";
        return 0;
    }
    if (policy == data::DuplicatePolicy::StoreUndelivered) {
        out << "already delivered " << result.duplicates.size()
            << " (not stored: the item does not share keys)\n";
        for (std::size_t i = 0; i < std::min(result.duplicates.size(), kListed); ++i) {
            const auto& d = result.duplicates[i];
            out << "delivered: line " << cards.cards[d.index].line << ": " << placeOf(d, cards)
                << "\n";
        }
        return 0;
    }
    out << "duplicates " << result.duplicates.size() << " (not stored)\n";
    for (std::size_t i = 0; i < std::min(result.duplicates.size(), kListed); ++i) {
        const auto& d = result.duplicates[i];
        out << "duplicate: line " << cards.cards[d.index].line << ": " << placeOf(d, cards) << "\n";
    }
    return 0;
}

} // namespace quorvel::tools
