#include "catalogue/CardExport.h"

#include "catalogue/StockMessages.h"
#include "data/CsvExport.h"
#include "data/Tables.h"
#include "platform/Ports.h"
#include "text/Texts.h"
#include "ui/QtText.h"

namespace quorvel::catalogue {

namespace t = quorvel::text;

CardExport::CardExport(data::Tables& tables, platform::Dialogs& dialogs,
                       std::function<std::optional<std::string>()> chosenItem, QObject* parent)
    : QObject(parent), m_tables(tables), m_dialogs(dialogs), m_chosenItem(std::move(chosenItem)) {}

void CardExport::ExportStock() {
    // The list shows the cards of the empty name when no item is chosen; so does the export.
    const std::string item = m_chosenItem().value_or(std::string());
    if (!m_tables.CountStockCards(item)) {
        m_dialogs.ShowMessage(t::kStockExportCannotOpen.gbk, t::kExportTitle.gbk,
                              platform::DialogIcon::Error);
        return;
    }
    const auto cards = m_tables.ReadStockCards(item);
    finish(data::CsvText(data::StockHeader(), data::StockRows(cards)), cards.size(),
           t::kExportStockFileName.gbk);
}

void CardExport::ExportDelivered() {
    const auto range = m_dialogs.AskDateRange(t::kExportDateRangePrompt.gbk, t::kExportTitle.gbk);
    if (!range) {
        return;
    }
    const auto records = m_tables.ReadDeliveredRecords();
    if (!records) {
        m_dialogs.ShowMessage(t::kDeliveredReadFailed.gbk, t::kExportTitle.gbk,
                              platform::DialogIcon::Error);
        return;
    }
    const auto date = [](const platform::DialogDate& d) {
        return data::CalendarDate{d.year, d.month, d.day};
    };
    const auto kept = data::DeliveredBetween(*records, date(range->from), date(range->to));
    finish(data::CsvText(data::DeliveredHeader(), data::DeliveredRows(kept)), kept.size(),
           t::kExportDeliveredFileName.gbk);
}

void CardExport::finish(const std::string& csv, std::size_t rows, std::string_view suggestedName) {
    const auto file =
        m_dialogs.AskSaveFile(t::kExportTitle.gbk, suggestedName, t::kExportFileFilter.gbk);
    if (!file) {
        return;
    }
    if (!data::WriteCsvFile(*file, csv)) {
        m_dialogs.ShowMessage(t::kExportFailed.gbk, t::kExportTitle.gbk,
                              platform::DialogIcon::Error);
        return;
    }
    const std::string where = ui::ToGbk(QString::fromStdU16String(file->u16string()));
    m_dialogs.ShowMessage(std::string(t::kExportedHead.gbk) + Number(rows) +
                              std::string(t::kExportedMiddle.gbk) + where,
                          t::kExportTitle.gbk, platform::DialogIcon::Information);
}

} // namespace quorvel::catalogue
