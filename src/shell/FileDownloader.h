#pragma once

#include <QByteArray>
#include <QString>

// Saves an exported report into the user's Downloads folder.
struct FileDownloadResult {
    bool ok = false;
    QString message; // "Saved to: <path>" or "Failed to download file: <reason>"
    QString path;
};

class FileDownloader {
public:
    // prefix + "_" + local time "yyyy-MM-dd_HH-mm-ss" + "." + format; a file of
    // that name is replaced.
    static FileDownloadResult download(
        const QByteArray& bytes, const QString& format, const QString& prefix);
    static QString generateFileName(const QString& prefix, const QString& format);
};
