#include "app/QtChinese.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace quorvel::app {

bool InstallQtChinese(QCoreApplication& application, QString* whyNot) {
    // Beside the program first (a Windows build carries its own copy), then Qt's own place.
    const QStringList places = {QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/translations"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& place : places) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_zh_CN"), place) &&
            QCoreApplication::installTranslator(translator.get())) {
            translator.release()->setParent(&application); // the application owns it now
            return true;
        }
    }
    if (whyNot != nullptr) {
        *whyNot =
            QStringLiteral("qtbase_zh_CN.qm not found in ") + places.join(QStringLiteral(", "));
    }
    return false;
}

} // namespace quorvel::app
