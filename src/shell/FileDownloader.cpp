#include "FileDownloader.h"

#include "Clock.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

QString FileDownloader::generateFileName(const QString& prefix, const QString& format)
{
    return prefix + QLatin1Char('_')
        + Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QLatin1Char('.')
        + format;
}

FileDownloadResult FileDownloader::download(
    const QByteArray& bytes, const QString& format, const QString& prefix)
{
    auto fail = [](const QString& reason) {
        qWarning().noquote() << "[FileDownloader] error:" << reason;
        return FileDownloadResult { false, QStringLiteral("Failed to download file: ") + reason,
            {} };
    };
    qInfo().noquote() << "[FileDownloader] download:" << bytes.size() << "bytes, format" << format
                      << "prefix" << prefix;
    const QString name = generateFileName(prefix, format);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("Could not access Downloads folder"));
    const QString path = QDir(folder).filePath(name);
    qInfo().noquote() << "[FileDownloader] target:" << path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    if (!QFile::exists(path))
        return fail(QStringLiteral("File was not created"));
    qInfo().noquote() << "[FileDownloader] saved" << QFileInfo(path).size() << "bytes";
    return FileDownloadResult { true, QStringLiteral("Saved to: ") + path, path };
}
