#include "catalogue/StockEdit.h"

#include "catalogue/StockMessages.h"
#include "catalogue/StockModel.h"
#include "data/Tables.h"
#include "platform/Ports.h"
#include "text/Texts.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace quorvel::catalogue {

namespace t = quorvel::text;

namespace {

std::string editProblem(const data::StockEdit& result) {
    switch (result.outcome) {
    case data::StockWrite::Gone:
        return std::string(t::kCardGone.gbk);
    case data::StockWrite::Duplicate:
        return std::string(t::kEditDuplicate.gbk) + std::string(t::kLineBreak.gbk) +
               PlaceText(result.duplicate, nullptr);
    case data::StockWrite::ReadOnly:
        return std::string(t::kEditReadOnly.gbk);
    case data::StockWrite::Busy:
        return std::string(t::kEditBusy.gbk);
    default:
        break;
    }
    return std::string(t::kEditFailed.gbk);
}

} // namespace

StockEdit::StockEdit(QTreeView* list, StockModel* model, data::Tables& tables,
                     platform::Dialogs& dialogs, std::function<void()> reload, QObject* parent)
    : QObject(parent), m_list(list), m_model(model), m_tables(tables), m_dialogs(dialogs),
      m_reload(std::move(reload)) {}

void StockEdit::edit(bool number) {
    const auto title = number ? t::kEditNumberButton.gbk : t::kEditPasswordButton.gbk;
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        m_dialogs.ShowMessage(t::kChooseCardFirst.gbk, title, platform::DialogIcon::Information);
        return;
    }
    // The topmost selected card when several are.
    const auto top = std::min_element(
        rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row() < b.row(); });
    const data::StockCard card = m_model->CardAt(top->row());
    const std::string& current = number ? card.cardNumber : card.cardPassword;
    const auto answer = m_dialogs.AskTextFrom(
        number ? t::kEditNumberPrompt.gbk : t::kEditPasswordPrompt.gbk, title, current);
    if (!answer || answer->empty() || *answer == current) {
        return;
    }
    const data::StockEdit result = number
                                       ? m_tables.ModifyStockCard(card.id, *answer, std::nullopt)
                                       : m_tables.ModifyStockCard(card.id, std::nullopt, *answer);
    if (result.outcome != data::StockWrite::Done) {
        m_dialogs.ShowMessage(editProblem(result), title, platform::DialogIcon::Error);
    }
    // Also after a refusal: a card the delivery took leaves the list.
    m_reload();
}

} // namespace quorvel::catalogue
