// The small dialog behind "提醒设置": the low-stock threshold, the webhook address and a
// "发送测试提醒" button whose outcome shows in the dialog.
//
// UI thread only.
#pragma once

#include "data/SettingsStore.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel::app {

class AlertSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    // `sendTest` queues a test alert to the address typed (GBK) and returns at once; `save`
    // stores the settings and answers whether it could (the dialog stays open when not).
    AlertSettingsDialog(const data::AlertSettings& current,
                        std::function<void(const std::string&)> sendTest,
                        std::function<bool(const data::AlertSettings&)> save, QWidget* parent);

    // What the seller typed: the threshold by the text-to-integer rule, negative as 0.
    data::AlertSettings typed() const;
    // The outcome of the last test, GBK (empty: delivered).
    void showTestOutcome(bool delivered, const std::string& note);
    void showSaveFailed();

  private:
    QLineEdit* m_level;
    QLineEdit* m_url;
    QPushButton* m_test;
    QLabel* m_result;
    std::function<void(const std::string&)> m_sendTest;
    std::function<bool(const data::AlertSettings&)> m_save;
};

} // namespace quorvel::app
