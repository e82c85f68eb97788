// Cards into the stock with the duplicate check: the paste of "增加入库", a file chosen with
// "从文件导入..." or dropped on the entry box 编辑框3. Duplicates are left out and listed in a
// box whose "仍然入库" stores them anyway; a file is shown in a preview box before anything of it
// is stored, and is stored whole or not at all.
#pragma once

#include "data/CardFile.h"
#include "data/StockCheck.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace quorvel::data {
class Tables;
}
namespace quorvel::platform {
class Dialogs;
}

namespace quorvel::catalogue {

class StockImport : public QObject {
    Q_OBJECT
  public:
    // chosenItem: the chooser's item, nullopt when none is chosen. reload: the stock list.
    StockImport(QPlainTextEdit* entry, data::Tables& tables, platform::Dialogs& dialogs,
                std::function<std::optional<std::string>()> chosenItem,
                std::function<void()> reload, QObject* parent);

    // The cards of a paste. False when the stock could not be written (the box said why):
    // the seller's text then stays in the entry box.
    bool StorePasted(const std::vector<data::StockCard>& cards);
    // Asks for a file and imports it.
    void ChooseFile();
    void ImportFile(const std::filesystem::path& file);
    void Detach() { m_detached = true; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showProblem(const std::string& text);
    // 已发卡密 cannot be read: the seller may store the cards unchecked. True when asked to.
    bool askUnchecked();
    void storeAnyway(const std::vector<data::StockCard>& cards);
    void finishImport(const data::CardFile& file, const std::vector<data::StockCard>& cards,
                      data::DuplicatePolicy policy);

    QPlainTextEdit* m_entry;
    data::Tables& m_tables;
    platform::Dialogs& m_dialogs;
    std::function<std::optional<std::string>()> m_chosenItem;
    std::function<void()> m_reload;
    bool m_detached = false;
};

} // namespace quorvel::catalogue
