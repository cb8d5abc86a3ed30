// Boxes taken off the disk: deleted, or moved aside for a new empty one.
#include "BoxStore.h"

#include "BoxFile.h"
#include "Clock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using namespace BoxStoreDetail;

BoxStatus BoxStore::deleteBoxFromDisk(const QString& name)
{
    if (!isValidBoxName(name))
        return BoxStatus::failure(QStringLiteral("Invalid box name \"%1\"").arg(name));
    closeBox(name);
    const QString owner = fileOwner(name);
    if (owner != name) {
        // Only its table goes; the file holds the host's entries.
        for (const QString& suffix : companionSuffixes())
            QFile::remove(ownFilePath(name) + suffix);
        QFile::remove(lockFilePath(name));
        if (m_dir.isEmpty() || !QFileInfo::exists(ownFilePath(owner)))
            return BoxStatus::success();
        const auto connection = connectionFor(owner);
        QString error;
        if (!connection
            || !(*connection)
                    ->exec(
                        QByteArray("DROP TABLE IF EXISTS entries_" + name.toLatin1()).constData(),
                        &error))
            return BoxStatus::failure(connection ? error : connection.error);
        return BoxStatus::success();
    }
    closeGuestsOf(name);
    for (const QString& suffix : companionSuffixes()) {
        const QString path = boxFilePath(name) + suffix;
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return BoxStatus::failure(QStringLiteral("Cannot delete %1").arg(path));
    }
    QFile::remove(lockFilePath(name));
    return BoxStatus::success();
}

BoxResult<QString> BoxStore::moveBoxAside(const QString& name)
{
    using R = BoxResult<QString>;
    if (!isValidBoxName(name))
        return R::failure(QStringLiteral("Invalid box name \"%1\"").arg(name));
    const bool guest = fileOwner(name) != name;
    // A placed box has only the file it kept before, if any, to move aside.
    if (guest && !QFileInfo::exists(ownFilePath(name)))
        return R::failure(QStringLiteral("Box \"%1\" is kept in the file of box \"%2\"")
                              .arg(name, fileOwner(name)));
    closeBox(name);
    if (!guest)
        closeGuestsOf(name);
    const QString file = ownFilePath(name);
    const QString base = file + QStringLiteral(".corrupted-")
        + Clock::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // One name for the database and its WAL, so the moved copy stays whole
    // and an earlier moved copy is never overwritten.
    auto taken = [](const QString& stem) {
        for (const QString& suffix : companionSuffixes()) {
            if (QFileInfo::exists(stem + suffix))
                return true;
        }
        return false;
    };
    QString stem = base;
    for (int n = 2; taken(stem); ++n)
        stem = base + QLatin1Char('-') + QString::number(n);
    QString moved;
    QList<std::pair<QString, QString>> done;
    for (const QString& suffix : companionSuffixes()) {
        const QString from = file + suffix;
        if (!QFileInfo::exists(from))
            continue;
        const QString to = stem + suffix;
        if (!QFile::rename(from, to)) {
            // Put back what was moved: a new database must never meet the
            // old one's WAL.
            for (const auto& [original, aside] : done)
                QFile::rename(aside, original);
            return R::failure(QStringLiteral("Cannot move %1 aside").arg(from));
        }
        done.append({ from, to });
        if (suffix.isEmpty())
            moved = to;
    }
    QFile::remove(lockFilePath(name));
    return moved;
}
