// The selected item's own low-stock level in the item settings panel (库存提醒): shown when a
// row of the watch list is selected, stored when the box is left or Enter is pressed. An empty
// box removes it, so the shop-wide 库存提醒数量 holds again for the item.
//
// UI thread only.
#pragma once

#include <QObject>

#include <filesystem>
#include <string>

class QLineEdit;
class QTreeView;

namespace quorvel::platform {
class Dialogs;
}

namespace quorvel::catalogue {

class ItemStockLevel : public QObject {
    Q_OBJECT
  public:
    // REQUIRES: the widgets and dialogs outlive this object.
    ItemStockLevel(QTreeView* watchList, QLineEdit* edit, std::filesystem::path dataDirectory,
                   platform::Dialogs& dialogs, QObject* parent);

    // Follows the watch list's selection.
    void ShowSelected();
    // Stores the box's value for the item it shows.
    void Save();

  private:
    QTreeView* m_list;
    QLineEdit* m_edit;
    std::filesystem::path m_directory;
    platform::Dialogs& m_dialogs;
    std::string m_item; // GBK title shown; empty: none selected
    QString m_shown;    // the value as last read, so leaving an unchanged box writes nothing
};

} // namespace quorvel::catalogue
