// "修改卡号" and "修改卡密": an input box with the selected card's current value; the change is
// written by the card's stable id, so a card the delivery took meanwhile is reported, never
// another card changed. A change that makes the card a duplicate is refused.
#pragma once

#include <QObject>

#include <functional>

class QTreeView;

namespace quorvel::data {
class Tables;
}
namespace quorvel::platform {
class Dialogs;
}

namespace quorvel::catalogue {

class StockModel;

class StockEdit : public QObject {
    Q_OBJECT
  public:
    StockEdit(QTreeView* list, StockModel* model, data::Tables& tables, platform::Dialogs& dialogs,
              std::function<void()> reload, QObject* parent);

    void EditNumber() { edit(true); }
    void EditPassword() { edit(false); }

  private:
    void edit(bool number);

    QTreeView* m_list;
    StockModel* m_model;
    data::Tables& m_tables;
    platform::Dialogs& m_dialogs;
    std::function<void()> m_reload;
};

} // namespace quorvel::catalogue
