// CSV for a spreadsheet: UTF-8 with a byte order mark (so that Chinese opens correctly), a
// header row, CRLF line ends and every field quoted as RFC 4180 describes.
//
// Qt-free so that the window and quorvel-tables write the same files.
#pragma once

#include "data/Records.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::data {

// One record: each field (UTF-8) in double quotes, inner quotes doubled, CRLF at the end.
std::string CsvRecord(const std::vector<std::string>& utf8Fields);

// The file's bytes for a header and rows of GBK texts.
std::string CsvText(const std::vector<std::string>& gbkHeader,
                    const std::vector<std::vector<std::string>>& gbkRows);

// Writes the file whole or not at all: a temporary file beside it takes its name only when every
// byte is written. False, with the target untouched, on any failure.
bool WriteCsvFile(const std::filesystem::path& file, std::string_view bytes);

// A date as the delivered records store it, for range filters.
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const CalendarDate&) const = default;
};

// The date part of a delivery time text (2013年1月5日9时3分7秒); nullopt when unreadable.
std::optional<CalendarDate> DeliveryDate(std::string_view deliveredAt);

// The delivered records whose date lies in [from, to] (both included), in file order.
std::vector<DeliveredRecord> DeliveredBetween(const std::vector<DeliveredRecord>& records,
                                              CalendarDate from, CalendarDate to);

// Rows for the export of the delivered records and of a stock. The delivered rows end with the
// delivery time as YYYY-MM-DD HH:MM:SS ("时间未知" when the stored text cannot be read).
std::vector<std::string> DeliveredHeader();
std::vector<std::vector<std::string>> DeliveredRows(const std::vector<DeliveredRecord>& records);
std::vector<std::string> StockHeader();
std::vector<std::vector<std::string>> StockRows(const std::vector<StockCard>& cards);

// Every record of a table file (marked ones included, as the lists show them), header from its
// field names. nullopt when the file cannot be opened or read; `whyNot` then says why.
std::optional<std::string> TableCsv(const std::filesystem::path& tableFile, std::size_t* rows,
                                    std::string* whyNot);

} // namespace quorvel::data
