// The main window's controls that the catalogue pages drive. The window builds them and fills
// this in; the pages never create or own any of them.
#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTreeView;

namespace quorvel::catalogue {

struct CatalogueWidgets {
    QTreeView* watchList = nullptr;        // 超级列表框1: rows with check boxes, two columns
    QLineEdit* nameEntry = nullptr;        // 编辑框1
    QPushButton* addButton = nullptr;      // 超级按钮1 "添加到列表"
    QPushButton* renameButton = nullptr;   // 超级按钮2 "更改名称"
    QPushButton* deleteButton = nullptr;   // 超级按钮3 "删除商品"
    QLineEdit* noteEdit = nullptr;         // 宝贝备注
    QLineEdit* limitEdit = nullptr;        // 限拍数量
    QCheckBox* needsCardsCheck = nullptr;  // 选择框1
    QComboBox* itemChooser = nullptr;      // 组合框1
    QPlainTextEdit* cardEntry = nullptr;   // 编辑框3
    QPushButton* addStockButton = nullptr; // 超级按钮8 "增加入库"
    QTreeView* stockList = nullptr; // 超级列表框2: multi-selection, columns 卡号 卡密 Sqlid(0 wide)
    QPushButton* deleteStockButton = nullptr;     // 超级按钮9 "删除库存"
    QTableView* deliveredGrid = nullptr;          // 高级表格1
    QPushButton* editNumberButton = nullptr;      // 超级按钮6 "修改卡号"
    QPushButton* editPasswordButton = nullptr;    // 超级按钮7 "修改卡密"
    QPushButton* importButton = nullptr;          // 导入按钮 "从文件导入..."
    QPushButton* exportStockButton = nullptr;     // 导出库存按钮 "导出..." (卡密管理)
    QPushButton* exportDeliveredButton = nullptr; // 导出记录按钮 "导出..." (已发卡密)
    QLabel* stockCount = nullptr; // 标签15: the chosen item's count; none: counts not shown
    // 选择框3 "同一卡密可发给多个买家" in the item panel; none: the choice is not offered (every
    // item then refuses to send a delivered key again).
    QCheckBox* sharedKeysCheck = nullptr;
    QLineEdit* itemLevelEdit = nullptr;     // 库存提醒: the selected item's own low-stock level
    QLineEdit* deliveredSearch = nullptr;   // 搜索框: narrows 已发卡密; none: no search
    QLabel* deliveredSearchCount = nullptr; // inside the search box: how many records match
};

} // namespace quorvel::catalogue
