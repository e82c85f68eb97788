#include "app/DataDirectoryClaim.h"

#include "data/Backup.h"
#include "text/Texts.h"
#include "ui/QtText.h"

#include <QDir>
#include <QString>

#include <string>
#include <system_error>

namespace quorvel::app {

namespace {

QString toQString(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(name.data()),
                             static_cast<qsizetype>(name.size()));
}

} // namespace

std::filesystem::path ClaimFile(const std::filesystem::path& dataDirectory) {
    return data::ProgramClaimFile(dataDirectory);
}

DataDirectoryClaim::DataDirectoryClaim(const std::filesystem::path& dataDirectory)
    : m_lock(std::make_unique<QLockFile>(toQString(ClaimFile(dataDirectory)))) {
    // No age limit: a Quorvel running for weeks keeps its claim; only a dead holder loses it.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_takenByAnother = m_lock->error() == QLockFile::LockFailedError;
    }
}

void ShowAlreadyRunning(platform::Dialogs& dialogs, const std::filesystem::path& dataDirectory) {
    std::error_code ec;
    auto shown = std::filesystem::absolute(dataDirectory, ec);
    if (ec) {
        shown = dataDirectory;
    }
    const std::string folder = ui::ToGbk(QDir::toNativeSeparators(toQString(shown)));
    dialogs.ShowMessage(std::string(text::kAlreadyRunningHead.gbk) + folder +
                            std::string(text::kAlreadyRunningTail.gbk),
                        text::kAlreadyRunningTitle.gbk, platform::DialogIcon::Information);
}

} // namespace quorvel::app
