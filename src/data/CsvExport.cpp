#include "data/CsvExport.h"

#include "data/RecordTable.h"
#include "data/SalesFigures.h"
#include "data/Sqlite.h"
#include "data/TableLock.h"
#include "data/TextEncoding.h"
#include "text/Gbk.h"
#include "text/Texts.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

namespace quorvel::data {

namespace fs = std::filesystem;

std::string CsvRecord(const std::vector<std::string>& utf8Fields) {
    std::string line;
    for (std::size_t i = 0; i < utf8Fields.size(); ++i) {
        line += i == 0 ? "\"" : ",\"";
        for (const char c : utf8Fields[i]) {
            line += c;
            if (c == '"') {
                line += '"';
            }
        }
        line += '"';
    }
    return line + "\r\n";
}

std::string CsvText(const std::vector<std::string>& gbkHeader,
                    const std::vector<std::vector<std::string>>& gbkRows) {
    const auto utf8 = [](const std::vector<std::string>& gbk) {
        std::vector<std::string> fields;
        fields.reserve(gbk.size());
        for (const std::string& value : gbk) {
            fields.push_back(GbkToUtf8Escaped(value));
        }
        return CsvRecord(fields);
    };
    std::string text = "\xEF\xBB\xBF" + utf8(gbkHeader);
    for (const auto& row : gbkRows) {
        text += utf8(row);
    }
    return text;
}

bool WriteCsvFile(const fs::path& file, std::string_view bytes) {
    fs::path temporary = file;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // An export lists card keys: for the owner alone, set before the first byte.
        sqlite::OwnerOnly(temporary);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
            !out.flush()) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

namespace {

// The decimal number at `pos` followed by the marker; moves pos past both.
std::optional<int> numberBefore(std::string_view text, std::size_t& pos, std::string_view marker) {
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || text.substr(pos, marker.size()) != marker) {
        return std::nullopt;
    }
    pos += marker.size();
    return value;
}

} // namespace

std::optional<CalendarDate> DeliveryDate(std::string_view deliveredAt) {
    std::size_t pos = 0;
    const auto year = numberBefore(deliveredAt, pos, text::kYear.gbk);
    const auto month = year ? numberBefore(deliveredAt, pos, text::kMonth.gbk) : std::nullopt;
    const auto day = month ? numberBefore(deliveredAt, pos, text::kDay.gbk) : std::nullopt;
    if (!day) {
        return std::nullopt;
    }
    return CalendarDate{*year, *month, *day};
}

std::vector<DeliveredRecord> DeliveredBetween(const std::vector<DeliveredRecord>& records,
                                              CalendarDate from, CalendarDate to) {
    std::vector<DeliveredRecord> kept;
    for (const DeliveredRecord& record : records) {
        const auto date = DeliveryDate(record.deliveredAt);
        if (date && *date >= from && *date <= to) {
            kept.push_back(record);
        }
    }
    return kept;
}

std::vector<std::string> DeliveredHeader() {
    using namespace text;
    return {std::string(kFieldItemName.gbk),       std::string(kFieldOrderNumber.gbk),
            std::string(kFieldBuyerNick.gbk),      std::string(kFieldQuantity.gbk),
            std::string(kFieldSentCardNumber.gbk), std::string(kFieldSentCardPassword.gbk),
            std::string(kFieldSentRemark.gbk),     std::string(kFieldDeliveredAt.gbk),
            std::string(kExportSortableTime.gbk)};
}

std::vector<std::vector<std::string>> DeliveredRows(const std::vector<DeliveredRecord>& records) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(records.size());
    for (const DeliveredRecord& r : records) {
        // Beside the stored text, the time in a form a spreadsheet sorts.
        rows.push_back(
            {r.itemName, r.orderNumber, r.buyerNick, r.quantity, r.cardNumber, r.cardPassword,
             r.remark, r.deliveredAt,
             SortableDeliveryTime(r.deliveredAt).value_or(std::string(text::kTimeUnknown.gbk))});
    }
    return rows;
}

std::vector<std::string> StockHeader() {
    using namespace text;
    return {std::string(kFieldItemName.gbk), std::string(kFieldCardNumber.gbk),
            std::string(kFieldCardPassword.gbk)};
}

std::vector<std::vector<std::string>> StockRows(const std::vector<StockCard>& cards) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(cards.size());
    for (const StockCard& card : cards) {
        rows.push_back({card.itemName, card.cardNumber, card.cardPassword});
    }
    return rows;
}

std::optional<std::string> TableCsv(const fs::path& tableFile, std::size_t* rows,
                                    std::string* whyNot) {
    std::lock_guard lock(TableLock());
    auto table = RecordTable::Open(tableFile, whyNot);
    if (!table || !table->Begin(false)) {
        return std::nullopt;
    }
    std::vector<std::string> header;
    for (const FieldDefinition& field : table->Fields()) {
        header.push_back(field.name);
    }
    std::vector<std::vector<std::string>> records;
    const bool ok = table->ForEachRecord([&](const RecordView& r) { records.push_back(r.values); });
    table->Commit();
    if (!ok) {
        if (whyNot != nullptr) {
            *whyNot = "read failed";
        }
        return std::nullopt;
    }
    if (rows != nullptr) {
        *rows = records.size();
    }
    return CsvText(header, records);
}

} // namespace quorvel::data
