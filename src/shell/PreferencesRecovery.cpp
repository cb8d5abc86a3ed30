#include "PreferencesRecovery.h"

#include "AppLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

bool PreferencesRecovery::recoverCorruptedPreferencesFile(const QString& path)
{
    try {
        QFile file(path);
        if (!file.exists())
            return false;
        if (!file.open(QIODevice::ReadOnly)) {
            AppLogger::logError(
                file.errorString(), {}, QStringLiteral("_recoverCorruptedPreferencesFile"));
            return false;
        }
        const QByteArray text = file.readAll();
        file.close();
        if (text.trimmed().isEmpty())
            return false;
        QJsonParseError parseError;
        QJsonDocument::fromJson(text, &parseError);
        if (parseError.error == QJsonParseError::NoError)
            return false;

        const QString quarantine = path + QStringLiteral(".corrupted");
        QFile::remove(quarantine);
        // Without the copy the broken file is the only record of what was
        // stored, so it stays.
        if (!file.copy(quarantine)) {
            AppLogger::log(
                QStringLiteral("Could not copy corrupted %1 to %2 - keeping it (copy failed: %3)")
                    .arg(QFileInfo(path).fileName(), quarantine, file.errorString()),
                QStringLiteral("ERROR"));
            return false;
        }
        QFile::remove(path);
        AppLogger::log(QStringLiteral("Quarantined corrupted %1 (parse error: %2) -> %3")
                           .arg(QFileInfo(path).fileName(), parseError.errorString(), quarantine),
            QStringLiteral("ERROR"));
        return true;
    } catch (const std::exception& e) {
        AppLogger::logError(QString::fromLocal8Bit(e.what()), {},
            QStringLiteral("_recoverCorruptedPreferencesFile"));
        return false;
    }
}
