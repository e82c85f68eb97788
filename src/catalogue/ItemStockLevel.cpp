#include "catalogue/ItemStockLevel.h"

#include "data/ItemSettings.h"
#include "platform/Ports.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTreeView>

#include <utility>

namespace quorvel::catalogue {

ItemStockLevel::ItemStockLevel(QTreeView* watchList, QLineEdit* edit,
                               std::filesystem::path dataDirectory, platform::Dialogs& dialogs,
                               QObject* parent)
    : QObject(parent), m_list(watchList), m_edit(edit), m_directory(std::move(dataDirectory)),
      m_dialogs(dialogs) {
    m_edit->setValidator(new QIntValidator(0, 999999, m_edit));
    m_edit->setEnabled(false);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ItemStockLevel::ShowSelected);
    connect(m_edit, &QLineEdit::editingFinished, this, &ItemStockLevel::Save);
}

void ItemStockLevel::ShowSelected() {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    m_item = rows.isEmpty() ? std::string() : ui::ToGbk(rows.first().data().toString());
    m_edit->setEnabled(!m_item.empty());
    m_shown.clear();
    if (!m_item.empty()) {
        const auto level = data::ItemLowStockLevel(data::OwnSettings(m_directory), m_item);
        m_shown = level ? QString::number(*level) : QString();
    }
    m_edit->setText(m_shown);
}

void ItemStockLevel::Save() {
    const QString value = m_edit->text().trimmed();
    if (m_item.empty() || value == m_shown) {
        return;
    }
    data::OwnSettings settings(m_directory);
    const std::string key = data::ItemSettingKey(m_item, data::kItemLowStock);
    const data::OwnSettingsResult result =
        value.isEmpty() ? settings.Remove(key) : settings.Write(key, value.toStdString());
    if (!result.ok()) {
        m_dialogs.ShowMessage(std::string(text::kItemLevelSaveFailed.gbk) + result.reason,
                              text::kItemLevelTitle.gbk, platform::DialogIcon::Error);
        m_edit->setText(m_shown);
        return;
    }
    m_shown = value;
}

} // namespace quorvel::catalogue
