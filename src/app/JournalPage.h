// Page "发货日志": the orders of the delivery journal, newest first, filterable by state, with
// "补发" (the recorded keys to the buyer again, after a question box), "标记为已处理" (no more
// retries) and "查看记录" (the order's history). Says why when the journal cannot be used.
//
// UI thread only. A resend runs on a thread of its own; the page waits for it when destroyed.
#pragma once

#include <QObject>

#include <atomic>
#include <string>
#include <thread>

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class QWidget;

namespace quorvel::data {
class Tables;
}
namespace quorvel::im {
class NotifierPort;
}
namespace quorvel::platform {
class Dialogs;
}

namespace quorvel::app {

class JournalPage : public QObject {
    Q_OBJECT
  public:
    // Builds the page's controls inside `page`. REQUIRES: the references (and the notifier, when
    // given) outlive the page.
    JournalPage(QWidget* page, data::Tables& tables, im::NotifierPort* notifier,
                platform::Dialogs& dialogs, QObject* parent);
    ~JournalPage() override;

    // Rereads the journal (after each pass, on a filter change, after a seller's action).
    void Reload();

    void Resend();
    void MarkDone();
    void ShowHistory();

  private:
    void build(QWidget* page);
    std::string selectedOrder() const;
    void resendFinished(bool handedOver, const std::string& error);

    data::Tables& m_tables;
    im::NotifierPort* m_notifier; // may be null
    platform::Dialogs& m_dialogs;
    QComboBox* m_filter = nullptr;
    QTreeView* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_resend = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_history = nullptr;
    std::thread m_resendThread;
    std::atomic<bool> m_resending{false};
};

} // namespace quorvel::app
