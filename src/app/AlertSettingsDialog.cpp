#include "app/AlertSettingsDialog.h"

#include "text/Gbk.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel::app {

namespace t = quorvel::text;
using ui::Tr;

namespace {

const char* const kDialogStyle = R"(
QDialog { background: rgb(234, 240, 247); }
QLineEdit, QComboBox { border: 1px solid #9fb6d2; background: white; padding: 1px 3px; }
QLabel[role="hint"] { color: #5d6b7a; }
QLabel[role="result"] { color: #17375e; }
QLabel[role="result"][failed="true"] { color: #d01010; }
QPushButton {
    border: 1px solid #9fb6d2; color: #17375e; padding: 3px 14px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d9e5f2);
}
QPushButton:hover { background: #e6eef8; }
QPushButton:pressed { background: #c6d7ea; }
)";

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", "hint");
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

AlertSettingsDialog::AlertSettingsDialog(
    const data::AlertSettings& current, Channels channels, std::function<void(Channels)> sendTest,
    std::function<bool(const data::AlertSettings&, const Channels&)> save, QWidget* parent)
    : QDialog(parent), m_level(new QLineEdit(this)), m_url(new QLineEdit(this)),
      m_table(new QTableWidget(0, 3, this)), m_kind(new QComboBox(this)),
      m_address(new QLineEdit(this)), m_secret(new QLineEdit(this)),
      m_test(button("超级按钮11", Tr(t::kSendTestButton), this)), m_result(new QLabel(this)),
      m_channels(std::move(channels)), m_sendTest(std::move(sendTest)), m_save(std::move(save)) {
    setObjectName(QStringLiteral("提醒设置"));
    setWindowTitle(Tr(t::kAlertSettingsTitle));
    if (parent != nullptr) {
        setFont(parent->font());
    }
    setStyleSheet(QString::fromLatin1(kDialogStyle));
    m_level->setObjectName(QStringLiteral("编辑框4"));
    m_level->setText(QString::number(current.stockAlertLevel));
    m_level->setFixedWidth(60);
    m_url->setObjectName(QStringLiteral("编辑框5"));
    m_url->setText(ui::FromGbk(current.webhookUrl));
    m_url->setMinimumWidth(420);
    m_result->setObjectName(QStringLiteral("标签16"));
    m_result->setProperty("role", "result");
    m_result->setWordWrap(true);

    m_table->setObjectName(QStringLiteral("渠道列表"));
    m_table->setHorizontalHeaderLabels({Tr(t::kChannelKindLabel).chopped(1),
                                        Tr(t::kChannelAddressLabel).chopped(1),
                                        Tr(t::kChannelSecretLabel).chopped(1)});
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->setMinimumHeight(110);
    m_table->setWordWrap(false);
    m_table->setMinimumWidth(460);
    for (const delivery::ChannelRow& row : delivery::ChannelRows()) {
        m_kind->addItem(
            ui::FromGbk(delivery::ChannelLabel(row.kind)),
            QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())));
    }
    m_kind->setObjectName(QStringLiteral("渠道类型"));
    m_address->setObjectName(QStringLiteral("渠道地址"));
    m_secret->setObjectName(QStringLiteral("渠道密钥"));
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->setFixedWidth(130);
    m_address->setMinimumWidth(280);
    // A pasted robot address names its kind by its host.
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (const auto kind = delivery::KindFromAddress(typed.trimmed().toStdString())) {
            const auto name = delivery::RowOf(*kind).name;
            m_kind->setCurrentIndex(m_kind->findData(
                QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
        }
    });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(new QLabel(Tr(t::kAlertLevelLabel), this), 0, 0);
    grid->addWidget(m_level, 0, 1, Qt::AlignLeft);
    grid->addWidget(hint(Tr(t::kAlertLevelHint), this), 1, 1);
    grid->addWidget(new QLabel(Tr(t::kAlertUrlLabel), this), 2, 0);
    grid->addWidget(m_url, 2, 1);
    grid->addWidget(hint(Tr(t::kAlertUrlHint), this), 3, 1);
    grid->addWidget(new QLabel(Tr(t::kChannelsLabel), this), 4, 0, Qt::AlignTop);
    grid->addWidget(m_table, 4, 1);

    auto* add = button("添加渠道", Tr(t::kChannelAddButton), this);
    auto* remove = button("删除渠道", Tr(t::kChannelRemoveButton), this);
    auto* testOne = button("测试渠道", Tr(t::kChannelTestButton), this);
    auto* adding = new QHBoxLayout;
    adding->addWidget(m_kind);
    adding->addWidget(m_address, 1);
    adding->addWidget(new QLabel(Tr(t::kChannelSecretLabel), this));
    adding->addWidget(m_secret);
    grid->addLayout(adding, 5, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addWidget(testOne);
    listButtons->addStretch();
    grid->addLayout(listButtons, 6, 1);
    grid->addWidget(hint(Tr(t::kChannelsHint), this), 7, 1);

    auto* saveButton = button("超级按钮12", Tr(t::kSaveButton), this);
    auto* cancel = button("超级按钮13", Tr(t::kCancelButton), this);
    saveButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addLayout(grid);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    fillTable();

    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (m_save(typed(), m_channels)) {
            accept();
        } else {
            showSaveFailed();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &AlertSettingsDialog::addTyped);
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row >= 0 && row < static_cast<int>(m_channels.size())) {
            m_channels.erase(m_channels.begin() + row);
            fillTable();
        }
    });
    connect(testOne, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row >= 0 && row < static_cast<int>(m_channels.size())) {
            test({m_channels[static_cast<std::size_t>(row)]});
        }
    });
    connect(m_test, &QPushButton::clicked, this,
            [this] { test(delivery::AlertDestinations(typed(), m_channels)); });
}

void AlertSettingsDialog::fillTable() {
    m_table->setRowCount(static_cast<int>(m_channels.size()));
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        const delivery::AlertChannel& c = m_channels[i];
        const int row = static_cast<int>(i);
        m_table->setItem(row, 0, new QTableWidgetItem(ui::FromGbk(delivery::ChannelLabel(c.kind))));
        m_table->setItem(
            row, 1, new QTableWidgetItem(QString::fromStdString(delivery::MaskAddress(c.address))));
        m_table->setItem(
            row, 2, new QTableWidgetItem(QString::fromStdString(delivery::MaskSecret(c.secret))));
    }
    m_table->resizeColumnToContents(0);
}

void AlertSettingsDialog::addTyped() {
    delivery::AlertChannel channel;
    channel.kind = delivery::KindByName(m_kind->currentData().toString().toStdString())
                       .value_or(delivery::ChannelKind::Webhook);
    channel.address = m_address->text().trimmed().toStdString();
    if (channel.kind == delivery::ChannelKind::Webhook) {
        channel.shape = m_secret->text().toStdString(); // the body's shape, when given
    } else {
        channel.secret = m_secret->text().toStdString();
    }
    if (channel.address.empty()) {
        return;
    }
    // A wrong address is told now, not at the first alert.
    const std::string refusal = delivery::FormRequest(channel, {"t", "c"}, 0).refusal;
    if (!refusal.empty()) {
        m_result->setProperty("failed", true);
        m_result->setText(ui::FromGbk(refusal));
        m_result->style()->polish(m_result);
        return;
    }
    m_channels.push_back(std::move(channel));
    m_address->clear();
    m_secret->clear();
    fillTable();
}

void AlertSettingsDialog::test(Channels channels) {
    if (channels.empty()) {
        return;
    }
    m_testing = channels;
    m_testLines.clear();
    m_result->setProperty("failed", false);
    m_result->setText(Tr(t::kTestSending));
    m_result->style()->polish(m_result);
    m_sendTest(std::move(channels));
}

data::AlertSettings AlertSettingsDialog::typed() const {
    data::AlertSettings settings;
    settings.stockAlertLevel = std::max(0, text::TextToInt(ui::ToGbk(m_level->text())));
    settings.webhookUrl = ui::ToGbk(m_url->text().trimmed());
    return settings;
}

void AlertSettingsDialog::showTestOutcome(const delivery::WebhookOutcome& outcome) {
    const QString said = outcome.delivered ? Tr(t::kWebhookSent)
                                           : Tr(t::kWebhookGivenUp) + ui::FromGbk(outcome.note);
    // The 提醒网址 alone reads as it always did; several channels get a line each.
    const bool alone = m_testing.size() == 1 && m_testing.front().plain;
    if (alone || outcome.channel.empty()) {
        m_testLines = {said};
    } else {
        m_testLines.append(ui::FromGbk(outcome.channel) + Tr(t::kChannelNoteJoin) + said);
    }
    if (m_testLines.size() == 1) {
        m_result->setProperty("failed", !outcome.delivered);
        m_result->setText(m_testLines.front());
    } else {
        // Several channels: each line in its own colour, red for a failure.
        const QString failure = Tr(t::kWebhookGivenUp);
        QStringList html;
        for (const QString& line : m_testLines) {
            const bool failed = line.contains(failure);
            html.append(QStringLiteral("<span style=\"color:%1\">%2</span>")
                            .arg(failed ? QStringLiteral("#d01010") : QStringLiteral("#17375e"),
                                 line.toHtmlEscaped()));
        }
        m_result->setProperty("failed", false);
        m_result->setText(html.join(QStringLiteral("<br>")));
    }
    m_result->style()->polish(m_result);
}
void AlertSettingsDialog::showSaveFailed() {
    m_result->setProperty("failed", true);
    m_result->setText(Tr(t::kSettingsSaveFailed));
    m_result->style()->polish(m_result);
}

} // namespace quorvel::app
