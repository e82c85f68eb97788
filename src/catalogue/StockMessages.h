// The texts of the stock boxes (GBK): what an import stored, where each duplicate already is,
// why a file or a write was refused. Card numbers and passwords appear only here, in the seller's
// own boxes.
#pragma once

#include "data/CardFile.h"
#include "data/StockCheck.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::catalogue {

// How many duplicates or unreadable lines a box lists.
inline constexpr std::size_t kListedLines = 10;

// The first ten duplicates, one per line: (第 N 行 )卡号 X 卡密 Y：where it already is.
// lineOf gives a card's line in its file; without it the batch is a paste.
std::string DuplicateList(const std::vector<data::StockCard>& cards,
                          const std::vector<data::DuplicateCard>& duplicates,
                          const std::function<std::optional<std::size_t>(std::size_t)>& lineOf);

// Where one duplicate already is (in stock under item X, delivered to buyer Y on date Z, ...).
std::string PlaceText(const data::DuplicateCard& duplicate,
                      const std::function<std::optional<std::size_t>(std::size_t)>& lineOf);

// "已入库 N 张卡密。" and, with duplicates, their count and list.
std::string ImportSummary(const std::vector<data::StockCard>& cards,
                          const data::StockImport& result,
                          const std::function<std::optional<std::size_t>(std::size_t)>& lineOf);

// Why a write to the stock stored nothing.
std::string WriteProblemText(data::StockWrite outcome);

// Why a file was refused, naming the line where there is one.
std::string RefusalText(const data::CardFile& file);

// The first line of a preview: the file's name, or that the cards were pasted.
std::string FileSourceText(const std::string& fileName);
std::string PasteSourceText();

// The preview of a file or a paste before it is stored.
std::string PreviewText(const std::string& source, const std::string& itemName,
                        const data::CardFile& file, const data::StockImport& check);

// Decimal text.
std::string Number(std::size_t value);

} // namespace quorvel::catalogue
