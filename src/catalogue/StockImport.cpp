#include "catalogue/StockImport.h"

#include "catalogue/StockMessages.h"
#include "data/CardFile.h"
#include "data/OwnSettings.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "platform/Ports.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

namespace quorvel::catalogue {

namespace t = quorvel::text;

namespace {

data::CardFieldLimits stockLimits() {
    const auto& fields = data::ShippedDefinition(data::TableId::Stock).fields;
    return {static_cast<std::size_t>(fields[1].maxLength),
            static_cast<std::size_t>(fields[2].maxLength)};
}

// The first local file among the dropped addresses.
std::optional<std::filesystem::path> droppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            return std::filesystem::path(url.toLocalFile().toStdU16String());
        }
    }
    return std::nullopt;
}

std::string fileNameText(const std::filesystem::path& file) {
    return ui::ToGbk(QString::fromStdU16String(file.filename().u16string()));
}

} // namespace

StockImport::StockImport(QPlainTextEdit* entry, data::Tables& tables, platform::Dialogs& dialogs,
                         std::function<std::optional<std::string>()> chosenItem,
                         std::function<void()> reload, QObject* parent)
    : QObject(parent), m_entry(entry), m_tables(tables), m_dialogs(dialogs),
      m_chosenItem(std::move(chosenItem)), m_reload(std::move(reload)) {
    // Drops land on the viewport of a text box.
    m_entry->viewport()->installEventFilter(this);
    m_entry->setAcceptDrops(true);
}

void StockImport::showProblem(const std::string& text) {
    m_dialogs.ShowMessage(text, t::kStockBoxTitle.gbk, platform::DialogIcon::Error);
}

bool StockImport::askUnchecked() {
    const auto choice = m_dialogs.AskChoice(
        t::kDeliveredUncheckedQuestion.gbk, t::kStockBoxTitle.gbk, platform::DialogIcon::Question,
        {std::string(t::kStoreAnywayButton.gbk), std::string(t::kCancelButton.gbk)});
    return choice == 0u;
}

bool StockImport::ImportPaste(const QString& entry) {
    // Read as UTF-8, so that a character the tables cannot store is a refused line of its own
    // rather than a character lost in the conversion.
    const QByteArray utf8 = entry.toUtf8();
    const data::CardFile file = data::ParseCardFile(
        std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), stockLimits());
    if (file.refusal == data::CardFileRefusal::None && file.cards.empty() &&
        file.unreadable.empty()) {
        return true; // blank lines only: nothing to store, nothing to mend
    }
    return previewAndStore(file, PasteSourceText(), t::kNoCardsInEntry.gbk);
}

void StockImport::ChooseFile() {
    const auto file = m_dialogs.AskOpenFile(t::kImportFileButton.gbk, t::kImportFileFilter.gbk);
    if (file) {
        ImportFile(*file);
    }
}

void StockImport::ImportFile(const std::filesystem::path& path) {
    if (!m_chosenItem()) {
        m_dialogs.ShowMessage(t::kChooseItemFirst.gbk, t::kStockBoxTitle.gbk,
                              platform::DialogIcon::Information);
        return;
    }
    previewAndStore(data::ReadCardFile(path, stockLimits()), FileSourceText(fileNameText(path)),
                    t::kNoCardsInFile.gbk);
}

bool StockImport::previewAndStore(data::CardFile file, const std::string& source,
                                  std::string_view empty) {
    // Cards under no item would never be found by an order: there is no default item.
    const std::optional<std::string> item = m_chosenItem();
    if (!item) {
        m_dialogs.ShowMessage(t::kChooseItemFirst.gbk, t::kStockBoxTitle.gbk,
                              platform::DialogIcon::Information);
        return false;
    }
    if (file.refusal != data::CardFileRefusal::None) {
        showProblem(RefusalText(file));
        return false;
    }
    data::KeepItem(file, *item);
    const std::vector<data::StockCard> cards = data::CardsOf(file, *item);
    if (cards.empty()) {
        m_dialogs.ShowMessage(std::string(empty) + std::string(t::kLineBreak.gbk) +
                                  PreviewText(source, *item, file, {}),
                              t::kStockBoxTitle.gbk, platform::DialogIcon::Information);
        return false;
    }
    // The preview's duplicates; the store checks again in its own transaction.
    const data::StockImport check =
        m_tables.ImportStockCards(cards, data::DuplicatePolicy::CheckOnly);
    // "仍然入库" stores what is already in stock again, never a key already delivered, unless the
    // seller chose for this item that one key goes to many buyers.
    const bool shared = data::ItemSharesKeys(data::OwnSettings(m_tables.Directory()), *item);
    if (check.outcome == data::StockWrite::DeliveredUnavailable) {
        if (!shared) {
            showProblem(WriteProblemText(check.outcome));
            return false;
        }
        return askUnchecked() && finishImport(file, cards, data::DuplicatePolicy::Store);
    }
    if (check.outcome != data::StockWrite::Done) {
        showProblem(WriteProblemText(check.outcome));
        return false;
    }
    std::vector<std::string> buttons = {std::string(t::kStoreButton.gbk)};
    if (!check.duplicates.empty()) {
        buttons.emplace_back(t::kStoreAnywayButton.gbk);
    }
    buttons.emplace_back(t::kCancelButton.gbk);
    const std::string preview = PreviewText(source, *item, file, check);
    const auto choice = m_dialogs.AskChoice(preview, t::kStockBoxTitle.gbk,
                                            platform::DialogIcon::Question, buttons);
    if (!choice || *choice + 1 >= buttons.size()) {
        return false;
    }
    return finishImport(file, cards,
                        *choice == 0 ? data::DuplicatePolicy::Skip
                        : shared     ? data::DuplicatePolicy::Store
                                     : data::DuplicatePolicy::StoreUndelivered);
}

bool StockImport::finishImport(const data::CardFile& file,
                               const std::vector<data::StockCard>& cards,
                               data::DuplicatePolicy policy) {
    const data::StockImport result = m_tables.ImportStockCards(cards, policy);
    if (result.outcome != data::StockWrite::Done) {
        showProblem(WriteProblemText(result.outcome));
        return false;
    }
    m_reload();
    const auto lineOf = [&file](std::size_t index) -> std::optional<std::size_t> {
        return file.cards[index].line;
    };
    m_dialogs.ShowMessage(ImportSummary(cards, result, lineOf), t::kStockBoxTitle.gbk,
                          platform::DialogIcon::Information);
    return result.stored > 0;
}

bool StockImport::eventFilter(QObject* watched, QEvent* event) {
    if (m_detached || watched != m_entry->viewport()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFile(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto file = droppedFile(drop->mimeData());
        if (!file) {
            return false; // dropped text goes into the box as usual
        }
        drop->acceptProposedAction();
        ImportFile(*file);
        return true;
    }
    default:
        return false;
    }
}

} // namespace quorvel::catalogue
