#include "app/QtPorts.h"

#include "ui/QtText.h"

#include "text/Texts.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvel::app {

namespace {

QMessageBox::Icon BoxIcon(platform::DialogIcon icon) {
    switch (icon) {
    case platform::DialogIcon::Question:
        return QMessageBox::Question;
    case platform::DialogIcon::Error:
        return QMessageBox::Critical;
    case platform::DialogIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

QString Lines(std::string_view gbk) {
    QString text = ui::FromGbk(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

void QtDialogs::ShowMessage(std::string_view text, std::string_view title,
                            platform::DialogIcon icon) {
    QMessageBox box(BoxIcon(icon), Lines(title), Lines(text), QMessageBox::Ok, m_parent);
    box.exec();
}

bool QtDialogs::AskOkCancel(std::string_view text, std::string_view title) {
    QMessageBox box(QMessageBox::Question, Lines(title), Lines(text),
                    QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Ok);
    // Closing the box without choosing counts as Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

std::optional<std::string> QtDialogs::AskText(std::string_view prompt, std::string_view title) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(m_parent, Lines(title), Lines(prompt),
                                                 QLineEdit::Normal, QString(), &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return ui::ToGbk(answer);
}

std::optional<std::string> QtDialogs::AskTextFrom(std::string_view prompt, std::string_view title,
                                                  std::string_view current) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(
        m_parent, Lines(title), Lines(prompt), QLineEdit::Normal, ui::FromGbk(current), &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return ui::ToGbk(answer);
}

std::optional<std::size_t> QtDialogs::AskChoice(std::string_view text, std::string_view title,
                                                platform::DialogIcon icon,
                                                const std::vector<std::string>& buttons) {
    QMessageBox box(BoxIcon(icon), Lines(title), Lines(text), QMessageBox::NoButton, m_parent);
    std::vector<QPushButton*> made;
    for (const std::string& label : buttons) {
        made.push_back(box.addButton(ui::FromGbk(label), QMessageBox::AcceptRole));
    }
    if (!made.empty()) {
        box.setDefaultButton(made.front());
    }
    // Escape and the close button answer "none chosen" rather than any of the choices.
    QPushButton* none = box.addButton(QMessageBox::Cancel);
    none->hide();
    box.setEscapeButton(none);
    box.exec();
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made[i]) {
            return i;
        }
    }
    return std::nullopt;
}

namespace {

std::filesystem::path PathOf(const QString& file) {
    return std::filesystem::path(file.toStdU16String());
}

} // namespace

std::optional<std::filesystem::path> QtDialogs::AskOpenFile(std::string_view title,
                                                            std::string_view filter) {
    const QString file =
        QFileDialog::getOpenFileName(m_parent, Lines(title), QString(), ui::FromGbk(filter));
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return PathOf(file);
}

std::optional<std::filesystem::path> QtDialogs::AskSaveFile(std::string_view title,
                                                            std::string_view suggestedName,
                                                            std::string_view filter) {
    const QString file = QFileDialog::getSaveFileName(
        m_parent, Lines(title), ui::FromGbk(suggestedName), ui::FromGbk(filter));
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return PathOf(file);
}

std::optional<platform::DateRange> QtDialogs::AskDateRange(std::string_view prompt,
                                                           std::string_view title) {
    QDialog box(m_parent);
    box.setWindowTitle(Lines(title));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(Lines(prompt), &box));
    auto* form = new QFormLayout;
    const QDate today = QDate::currentDate();
    auto* from = new QDateEdit(today.addMonths(-1), &box);
    auto* to = new QDateEdit(today, &box);
    for (QDateEdit* edit : {from, to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    from->setObjectName(QStringLiteral("fromDate"));
    to->setObjectName(QStringLiteral("toDate"));
    form->addRow(ui::Tr(text::kDateFromLabel), from);
    form->addRow(ui::Tr(text::kDateToLabel), to);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(&box);
    buttons->addButton(ui::Tr(text::kOkButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(ui::Tr(text::kCancelButton), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    if (box.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const auto date = [](const QDate& d) {
        return platform::DialogDate{d.year(), d.month(), d.day()};
    };
    // A range typed backwards is the same range.
    const QDate first = std::min(from->date(), to->date());
    const QDate last = std::max(from->date(), to->date());
    return platform::DateRange{date(first), date(last)};
}

void QtUrlOpener::Open(std::string_view url) {
    const QUrl address = QUrl::fromEncoded(
        QByteArray(url.data(), static_cast<qsizetype>(url.size())), QUrl::TolerantMode);
    if (address.isValid() && !address.isEmpty()) {
        QDesktopServices::openUrl(address);
    }
}

} // namespace quorvel::app
