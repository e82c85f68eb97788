#include "app/AlertSettingsDialog.h"

#include "text/Gbk.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel::app {

namespace t = quorvel::text;
using ui::Tr;

namespace {

const char* const kDialogStyle = R"(
QDialog { background: rgb(234, 240, 247); }
QLineEdit { border: 1px solid #9fb6d2; background: white; padding: 1px 3px; }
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

AlertSettingsDialog::AlertSettingsDialog(const data::AlertSettings& current,
                                         std::function<void(const std::string&)> sendTest,
                                         std::function<bool(const data::AlertSettings&)> save,
                                         QWidget* parent)
    : QDialog(parent), m_level(new QLineEdit(this)), m_url(new QLineEdit(this)),
      m_test(button("超级按钮11", Tr(t::kSendTestButton), this)), m_result(new QLabel(this)),
      m_sendTest(std::move(sendTest)), m_save(std::move(save)) {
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
    m_url->setMinimumWidth(340);
    m_result->setObjectName(QStringLiteral("标签16"));
    m_result->setProperty("role", "result");
    m_result->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(new QLabel(Tr(t::kAlertLevelLabel), this), 0, 0);
    grid->addWidget(m_level, 0, 1, Qt::AlignLeft);
    grid->addWidget(hint(Tr(t::kAlertLevelHint), this), 1, 1);
    grid->addWidget(new QLabel(Tr(t::kAlertUrlLabel), this), 2, 0);
    grid->addWidget(m_url, 2, 1);
    grid->addWidget(hint(Tr(t::kAlertUrlHint), this), 3, 1);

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

    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (m_save(typed())) {
            accept();
        } else {
            showSaveFailed();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_test, &QPushButton::clicked, this, [this] {
        m_result->setProperty("failed", false);
        m_result->setText(Tr(t::kTestSending));
        m_result->style()->polish(m_result);
        m_sendTest(typed().webhookUrl);
    });
}

data::AlertSettings AlertSettingsDialog::typed() const {
    data::AlertSettings settings;
    settings.stockAlertLevel = std::max(0, text::TextToInt(ui::ToGbk(m_level->text())));
    settings.webhookUrl = ui::ToGbk(m_url->text().trimmed());
    return settings;
}

void AlertSettingsDialog::showTestOutcome(bool delivered, const std::string& note) {
    m_result->setProperty("failed", !delivered);
    m_result->setText(delivered ? Tr(t::kWebhookSent) : Tr(t::kWebhookGivenUp) + ui::FromGbk(note));
    m_result->style()->polish(m_result);
}

void AlertSettingsDialog::showSaveFailed() {
    m_result->setProperty("failed", true);
    m_result->setText(Tr(t::kSettingsSaveFailed));
    m_result->style()->polish(m_result);
}

} // namespace quorvel::app
