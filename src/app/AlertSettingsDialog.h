// The small dialog behind "提醒设置": the low-stock threshold, the webhook address (提醒网址),
// the seller's other channels (a list with add, remove and test) and a "发送测试提醒" button
// whose outcome shows in the dialog, one line per channel.
//
// UI thread only.
#pragma once

#include "data/SettingsStore.h"
#include "delivery/AlertChannels.h"
#include "delivery/WebhookSender.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quorvel::app {

class AlertSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    using Channels = std::vector<delivery::AlertChannel>;
    // `sendTest` queues a test alert to each channel given and returns at once; `save` stores
    // the settings and the channels and answers whether it could (the dialog stays open when
    // not).
    AlertSettingsDialog(const data::AlertSettings& current, Channels channels,
                        std::function<void(Channels)> sendTest,
                        std::function<bool(const data::AlertSettings&, const Channels&)> save,
                        QWidget* parent);

    // What the seller typed: the threshold by the text-to-integer rule, negative as 0.
    data::AlertSettings typed() const;
    const Channels& channels() const { return m_channels; }
    // One channel's test outcome: the line for it in the dialog.
    void showTestOutcome(const delivery::WebhookOutcome& outcome);
    void showSaveFailed();

  private:
    void fillTable();
    void addTyped();
    void test(Channels channels);

    QLineEdit* m_level;
    QLineEdit* m_url;
    QTableWidget* m_table;
    QComboBox* m_kind;
    QLineEdit* m_address;
    QLineEdit* m_secret;
    QPushButton* m_test;
    QLabel* m_result;
    Channels m_channels;
    Channels m_testing; // the channels of the test under way, for their names
    QStringList m_testLines;
    std::function<void(Channels)> m_sendTest;
    std::function<bool(const data::AlertSettings&, const Channels&)> m_save;
};

} // namespace quorvel::app
