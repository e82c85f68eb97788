// Qt's own Chinese translations (the qtbase catalogue Debian ships in qt6-translations-l10n), so
// the standard buttons and the file dialogs read 确定, 取消, 打开 ... like the rest of the window.
#pragma once

#include <QString>

class QCoreApplication;

namespace quorvel::app {

// Installs the translator on the application (which owns it). False, with why, when the
// catalogue cannot be found or read: the standard texts then stay English.
bool InstallQtChinese(QCoreApplication& application, QString* whyNot = nullptr);

} // namespace quorvel::app
