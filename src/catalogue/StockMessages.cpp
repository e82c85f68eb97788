#include "catalogue/StockMessages.h"

#include "text/Texts.h"

#include <algorithm>

namespace quorvel::catalogue {

namespace t = quorvel::text;

namespace {

std::string lineText(std::size_t line) {
    return std::string(t::kLineHead.gbk) + Number(line) + std::string(t::kLineTail.gbk);
}

std::string encodingText(data::CardFileEncoding encoding) {
    switch (encoding) {
    case data::CardFileEncoding::Utf8WithBom:
        return std::string(t::kEncodingUtf8Bom.gbk);
    case data::CardFileEncoding::Gbk:
        return std::string(t::kEncodingGbk.gbk);
    case data::CardFileEncoding::Mixed:
        return std::string(t::kEncodingMixed.gbk);
    case data::CardFileEncoding::Utf8:
        break;
    }
    return std::string(t::kEncodingUtf8.gbk);
}

std::string problemText(data::CardLineProblem problem) {
    using P = data::CardLineProblem;
    switch (problem) {
    case P::NoCardNumber:
        return std::string(t::kNoCardNumber.gbk);
    case P::NoPassword:
        return std::string(t::kNoPassword.gbk);
    case P::NotText:
        return std::string(t::kNotTextLine.gbk);
    case P::MixedEncoding:
        return std::string(t::kMixedEncodingLine.gbk);
    case P::ControlBytes:
        return std::string(t::kControlBytesLine.gbk);
    case P::TooManyPieces:
        return std::string(t::kTooManyPiecesLine.gbk);
    case P::BadQuotes:
        return std::string(t::kBadQuotesLine.gbk);
    case P::ColumnCount:
        return std::string(t::kColumnCountLine.gbk);
    case P::FieldTooLong:
        return std::string(t::kFieldTooLongLine.gbk);
    case P::OtherItem:
        return std::string(t::kOtherItemLine.gbk);
    case P::NotGbk:
        break;
    }
    return std::string(t::kNotGbkLine.gbk);
}

std::string layoutText(data::CardFileLayout layout) {
    switch (layout) {
    case data::CardFileLayout::Header:
        return std::string(t::kLayoutHeader.gbk);
    case data::CardFileLayout::StockExport:
        return std::string(t::kLayoutStockExport.gbk);
    case data::CardFileLayout::DeliveredExport:
        return std::string(t::kLayoutDeliveredExport.gbk);
    case data::CardFileLayout::Plain:
        break;
    }
    return std::string(t::kLayoutPlain.gbk);
}

std::string unreadableList(const data::CardFile& file) {
    std::string text;
    const std::size_t shown = std::min(file.unreadable.size(), kListedLines);
    for (std::size_t i = 0; i < shown; ++i) {
        text += std::string(t::kLineBreak.gbk) + std::string(t::kListIndent.gbk) +
                lineText(file.unreadable[i].line) + std::string(t::kListColon.gbk) +
                problemText(file.unreadable[i].problem);
    }
    if (file.unreadable.size() > shown) {
        text += std::string(t::kLineBreak.gbk) + std::string(t::kListIndent.gbk) +
                std::string(t::kMoreDuplicatesHead.gbk) + Number(file.unreadable.size() - shown) +
                std::string(t::kMoreLinesTail.gbk);
    }
    return text;
}

} // namespace

std::string Number(std::size_t value) {
    return std::to_string(value);
}

std::string PlaceText(const data::DuplicateCard& d,
                      const std::function<std::optional<std::size_t>(std::size_t)>& lineOf) {
    switch (d.place) {
    case data::DuplicateCard::Place::InStock:
        return std::string(t::kInStockUnder.gbk) + d.itemName;
    case data::DuplicateCard::Place::Delivered:
        return std::string(t::kDeliveredTo.gbk) + d.buyerNick + std::string(t::kDeliveredOn.gbk) +
               d.deliveredAt + std::string(t::kDeliveredOrder.gbk) + d.orderNumber;
    case data::DuplicateCard::Place::InBatch:
        break;
    }
    const auto first = lineOf ? lineOf(d.firstIndex) : std::nullopt;
    if (!first) {
        return std::string(t::kRepeatedInPaste.gbk);
    }
    return std::string(t::kRepeatsLineHead.gbk) + Number(*first) +
           std::string(t::kRepeatsLineTail.gbk);
}

std::string DuplicateList(const std::vector<data::StockCard>& cards,
                          const std::vector<data::DuplicateCard>& duplicates,
                          const std::function<std::optional<std::size_t>(std::size_t)>& lineOf) {
    std::string text;
    const std::size_t shown = std::min(duplicates.size(), kListedLines);
    for (std::size_t i = 0; i < shown; ++i) {
        const data::DuplicateCard& d = duplicates[i];
        const data::StockCard& card = cards[d.index];
        text += std::string(t::kLineBreak.gbk) + std::string(t::kListIndent.gbk);
        if (const auto line = lineOf ? lineOf(d.index) : std::nullopt) {
            text += lineText(*line) + " ";
        }
        text += std::string(t::kCardNumberLabel.gbk) + card.cardNumber +
                std::string(t::kCardPasswordLabel.gbk) + card.cardPassword +
                std::string(t::kListColon.gbk) + PlaceText(d, lineOf);
    }
    if (duplicates.size() > shown) {
        text += std::string(t::kLineBreak.gbk) + std::string(t::kListIndent.gbk) +
                std::string(t::kMoreDuplicatesHead.gbk) + Number(duplicates.size() - shown) +
                std::string(t::kMoreCardsTail.gbk);
    }
    return text;
}

std::string ImportSummary(const std::vector<data::StockCard>& cards,
                          const data::StockImport& result,
                          const std::function<std::optional<std::size_t>(std::size_t)>& lineOf) {
    std::string text =
        std::string(t::kStoredHead.gbk) + Number(result.stored) + std::string(t::kStoredTail.gbk);
    if (!result.duplicates.empty()) {
        text += std::string(t::kDuplicatesHead.gbk) + Number(result.duplicates.size()) +
                std::string(t::kDuplicatesTail.gbk) +
                DuplicateList(cards, result.duplicates, lineOf);
    }
    return text;
}

std::string WriteProblemText(data::StockWrite outcome) {
    switch (outcome) {
    case data::StockWrite::CannotOpen:
        return std::string(t::kStockCannotOpen.gbk);
    case data::StockWrite::ReadOnly:
        return std::string(t::kStockReadOnly.gbk);
    case data::StockWrite::Busy:
        return std::string(t::kStockBusy.gbk);
    case data::StockWrite::DeliveredUnavailable:
        return std::string(t::kDeliveredUnavailable.gbk);
    case data::StockWrite::FieldTooLong:
        return std::string(t::kFieldTooLongCard.gbk);
    default:
        break;
    }
    return std::string(t::kStockWriteFailed.gbk);
}

std::string RefusalText(const data::CardFile& file) {
    switch (file.refusal) {
    case data::CardFileRefusal::TooLarge:
        return std::string(t::kRefusedTooLarge.gbk);
    case data::CardFileRefusal::Binary:
        return std::string(t::kRefusedBinary.gbk);
    case data::CardFileRefusal::LineTooLong:
        return std::string(t::kLineHead.gbk) + Number(file.refusedLine) +
               std::string(t::kRefusedLineTooLong.gbk);
    case data::CardFileRefusal::Unreadable:
    case data::CardFileRefusal::None:
        break;
    }
    return std::string(t::kRefusedUnreadable.gbk);
}

std::string FileSourceText(const std::string& fileName) {
    return std::string(t::kPreviewFile.gbk) + fileName;
}

std::string PasteSourceText() {
    return std::string(t::kPreviewPasted.gbk);
}

std::string PreviewText(const std::string& source, const std::string& itemName,
                        const data::CardFile& file, const data::StockImport& check) {
    const std::string br(t::kLineBreak.gbk);
    const std::string cards(t::kCountUnit.gbk);
    const std::size_t duplicates = check.duplicates.size();
    std::string text = source + br + std::string(t::kPreviewEncoding.gbk) +
                       encodingText(file.encoding) + br + std::string(t::kPreviewLayout.gbk) +
                       layoutText(file.layout) + br + std::string(t::kPreviewItem.gbk) + itemName +
                       br + std::string(t::kPreviewCards.gbk) + Number(file.cards.size()) + cards;
    if (file.numberOnly > 0) {
        text += br + std::string(t::kPreviewNumberOnly.gbk) + Number(file.numberOnly) + cards;
    }
    text += br + std::string(t::kPreviewNew.gbk) + Number(file.cards.size() - duplicates) + cards +
            br + std::string(t::kPreviewDuplicates.gbk) + Number(duplicates) + cards;
    const auto lineOf = [&file](std::size_t index) -> std::optional<std::size_t> {
        return file.cards[index].line;
    };
    text += DuplicateList(data::CardsOf(file, itemName), check.duplicates, lineOf);
    if (duplicates > 0) {
        text += br + std::string(t::kStoreAnywayHint.gbk);
    }
    text += br + std::string(t::kPreviewUnreadable.gbk) + Number(file.unreadable.size()) +
            std::string(t::kLinesUnit.gbk) + unreadableList(file);
    return text;
}

} // namespace quorvel::catalogue
