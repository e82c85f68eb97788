// Cards into the stock through the one card-line reader: the paste of "增加入库", a file chosen
// with "从文件导入..." or dropped on the entry box 编辑框3. Both are shown in the same preview
// box before anything is stored (the cards read, the lines refused with their numbers, the
// duplicates), and stored whole or not at all. Duplicates are left out unless the seller chooses
// "仍然入库".
#pragma once

#include "data/CardFile.h"
#include "data/StockCheck.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QString;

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

    // The text of the entry box (the seller's paste). True when the box may be emptied: cards
    // were stored, or it held blank lines only; otherwise the text stays for the seller to mend.
    bool ImportPaste(const QString& entry);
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
    // The preview and the store shared by a paste and a file. True when cards were stored.
    bool previewAndStore(data::CardFile file, const std::string& source, std::string_view empty);
    bool finishImport(const data::CardFile& file, const std::vector<data::StockCard>& cards,
                      data::DuplicatePolicy policy);

    QPlainTextEdit* m_entry;
    data::Tables& m_tables;
    platform::Dialogs& m_dialogs;
    std::function<std::optional<std::string>()> m_chosenItem;
    std::function<void()> m_reload;
    bool m_detached = false;
};

} // namespace quorvel::catalogue
