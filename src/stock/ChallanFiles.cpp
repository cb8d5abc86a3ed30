/*
 * Stores PDF bytes in a local folder and hands the stored path to a viewer chosen by the caller.
 * saveAndOpen drives it: the name is cleaned, folders are probed by really creating the file, and
 * the bytes then go to the path that passed. Failing to store throws, while failing to open comes
 * back as text.
 */
#include "ChallanFiles.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <stdexcept>

namespace ChallanFiles {

PdfOpener systemViewer()
{
    return [](const QString& path, QString* message) {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return true;
        if (message)
            *message = QStringLiteral("No application found to open this file");
        return false;
    };
}

// Replaces one for one, so the length stays the same: "a/b 1.pdf" gives "a_b_1.pdf".
QString safeFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
            || c == QLatin1Char('-') || c == QLatin1Char('_');
        safe += kept ? c : QLatin1Char('_');
    }
    return safe;
}

QString _resolveWritableFile(const QString& fileName)
{
    const QString safe = safeFileName(fileName);
    const QStandardPaths::StandardLocation candidates[] = { QStandardPaths::AppDataLocation,
        QStandardPaths::DocumentsLocation, QStandardPaths::TempLocation };
    for (const auto location : candidates) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (folder.isEmpty() || !QDir().mkpath(folder))
            continue;
        // The canonical form has links resolved and is empty for a missing folder; the parent
        // comparison below relies on both.
        const QString dir = QFileInfo(folder).canonicalFilePath();
        const QString path = QDir(dir).absoluteFilePath(safe);
        // "." and ".." alone would name the folder or its parent.
        if (dir.isEmpty() || QFileInfo(path).absolutePath() != dir || safe == QLatin1String(".")
            || safe == QLatin1String(".."))
            continue;
        // Opening for write is the real permission test. It also empties an existing file of that
        // name.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.flush())
            return path;
    }
    throw std::runtime_error("No writable directory found to save the PDF.");
}

std::optional<QString> saveAndOpen(
    const QString& fileName, const QByteArray& bytes, const PdfOpener& opener)
{
    const QString path = _resolveWritableFile(fileName);
    QFile file(path);
    // A short write counts as failure, and the flush brings out errors still held back by
    // buffering.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush())
        throw std::runtime_error(file.errorString().toStdString());
    file.close();
    QString message;
    if (opener(path, &message))
        return std::nullopt;
    return message;
}
}
