/*
 * Unpacks a ZIP from memory into a time-stamped folder and returns the first .exe found there.
 * Entries are checked and copied one at a time, and the first bad one ends the whole run with an
 * error. Files unpacked before that stay on disk. libzip reads straight from the caller's bytes,
 * so they must remain unchanged until the function returns.
 */
#include "UpdatePackage.h"

#include "Clock.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {
// Discarding closes the archive without trying to write anything back.
struct UpdateZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

enum class CopyEnd { Copied, ReadFailed, WriteFailed };

// The entry's bytes into the file; a read failure also when the entry ends
// before or runs past its declared size.
CopyEnd copyEntry(zip_file_t* entry, QFile& file, zip_uint64_t size)
{
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    zip_uint64_t left = size;
    for (;;) {
        const zip_int64_t read = zip_fread(entry, piece.data(), zip_uint64_t(piece.size()));
        // The sign is tested before the cast, which would turn -1 into a huge number. Refusing
        // more than is left also keeps the subtraction below from wrapping round.
        if (read < 0 || zip_uint64_t(read) > left)
            return CopyEnd::ReadFailed;
        // Zero means the entry has ended. For a declared 100000 bytes the reads may give 65536 and
        // 34464, leaving 0, and the next read returns 0: copied. Any remainder means the entry was
        // too short.
        if (read == 0)
            return left == 0 ? CopyEnd::Copied : CopyEnd::ReadFailed;
        if (file.write(piece.constData(), read) != read)
            return CopyEnd::WriteFailed;
        left -= zip_uint64_t(read);
    }
}

// The prefix keeps the error from being empty, so ok() is false even when the message is.
UnpackResult updateUnpackFailure(const QString& message)
{
    qInfo().noquote() << "Error extracting ZIP: " + message;
    return UnpackResult { QString(), QStringLiteral("Exception: ") + message };
}
}

UnpackResult UpdatePackage::extractAndFindInstaller(const QByteArray& zip, const QString& folder)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which still belongs to the caller.
    zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!source) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return updateUnpackFailure(text);
    }
    std::unique_ptr<zip_t, UpdateZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // The archive takes over the source only when opening succeeds; after a failure it has to
        // be freed here.
        zip_source_free(source);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return updateUnpackFailure(text);
    }
    zip_error_fini(&error);

    const QString target = QDir(folder).filePath(
        QStringLiteral("brelvo_extracted_") + QString::number(Clock::instance().epochMs()));
    qInfo().noquote() << "📂 Extracting to: " + target;
    if (!QDir().mkpath(target))
        return updateUnpackFailure(QStringLiteral("Cannot create ") + target);
    // The closing slash is part of the check below: without it a sibling folder such as "x_12"
    // would pass as lying inside "x_1".
    const QString root = QDir::cleanPath(target) + QLatin1Char('/');

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
        // Folder entries are skipped, since parents are made for each file; an empty folder is
        // therefore not created.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // Cleaned before it is compared, so that ".." steps are resolved: "../a.exe" lands beside
        // the folder and fails the prefix test. An empty name fails too, as cleaning drops the
        // closing slash.
        const QString path = QDir::cleanPath(root + name);
        if (QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) || !path.startsWith(root))
            return updateUnpackFailure(QStringLiteral("Entry leaves the extraction folder: ") + name);
        zip_stat_t stat;
        zip_file_t* entry = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
        if (!entry || zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0) {
            if (entry)
                zip_fclose(entry);
            return updateUnpackFailure(QStringLiteral("Cannot read entry ") + name);
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            zip_fclose(entry);
            return updateUnpackFailure(QStringLiteral("Cannot write ") + path);
        }
        // In pieces: the size an entry declares is the package's word, and
        // memory for all of it at once would be taken on that word alone.
        const CopyEnd copied = copyEntry(entry, file, stat.size);
        zip_fclose(entry);
        // A partly written file is removed, whichever side failed.
        if (copied != CopyEnd::Copied)
            file.remove();
        if (copied == CopyEnd::ReadFailed)
            return updateUnpackFailure(QStringLiteral("Cannot read entry ") + name);
        if (copied == CopyEnd::WriteFailed)
            return updateUnpackFailure(QStringLiteral("Cannot write ") + path);
        qInfo().noquote() << "  Extracted: " + name;
    }

    QDirIterator files(target, QDir::Files, QDirIterator::Subdirectories);
    // Searches all depths and ignores case. The iterator does not sort, so with several .exe files
    // the choice follows its order.
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.toLower().endsWith(QLatin1String(".exe"))) {
            qInfo().noquote() << "🎯 Found installer: " + path;
            return UnpackResult { path, QString() };
        }
    }
    return updateUnpackFailure(QStringLiteral("No .exe installer found in the ZIP package"));
}
