// "导出...": the stock of the chosen item (卡密管理) and the delivered records of a date range
// (已发卡密) as CSV files a spreadsheet opens.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace quorvel::data {
class Tables;
}
namespace quorvel::platform {
class Dialogs;
}

namespace quorvel::catalogue {

class CardExport : public QObject {
    Q_OBJECT
  public:
    CardExport(data::Tables& tables, platform::Dialogs& dialogs,
               std::function<std::optional<std::string>()> chosenItem, QObject* parent);

    void ExportStock();
    void ExportDelivered();

  private:
    void finish(const std::string& csv, std::size_t rows, std::string_view suggestedName);

    data::Tables& m_tables;
    platform::Dialogs& m_dialogs;
    std::function<std::optional<std::string>()> m_chosenItem;
};

} // namespace quorvel::catalogue
