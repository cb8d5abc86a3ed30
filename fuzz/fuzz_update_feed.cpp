// The update check's downloads, read as the update flow reads them. The
// input is the kind, "\n--\n", then the kind's parts:
//   "feed"      the feed: its versions, the newest one's notes link and enclosure
//   "notes"     a release-notes page made one line
//   "signature" version, "\n--\n", signature, "\n--\n", key, "\n--\n", the file
//   "package"   a ZIP package unpacked into a scratch folder
// Another first part picks a kind by its first byte.
#include "FuzzSupport.h"
#include "UpdateFeed.h"
#include "UpdatePackage.h"
#include "UpdateSignature.h"
#include "UpdateVersions.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace {
const QStringList kKinds { QStringLiteral("feed"), QStringLiteral("notes"),
    QStringLiteral("signature"), QStringLiteral("package") };

void readFeed(const QString& feed)
{
    const QStringList entries = UpdateVersions::entries(feed);
    const QString latest = UpdateVersions::latest(entries);
    (void)UpdateVersions::uniqueCount(entries);
    (void)UpdateVersions::isNewer(QStringLiteral("1.2.3"), latest);
    (void)UpdateFeed::releaseNotesUrl(feed, latest);
    (void)UpdateFeed::enclosureFor(feed, latest);
}

// Each package unpacks into a folder of its own under one scratch folder,
// emptied after every input so a long run does not fill the disk.
void unpack(const QByteArray& zip)
{
    static QTemporaryDir scratch;
    (void)UpdatePackage::extractAndFindInstaller(zip, scratch.path());
    QDir folder(scratch.path());
    for (const QString& made : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(folder.filePath(made)).removeRecursively();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Fuzz::split(Fuzz::bytes(data, size), 5);
    QString kind = QString::fromLatin1(parts[0]);
    if (!kKinds.contains(kind))
        kind = kKinds.at(parts[0].isEmpty() ? 0 : uchar(parts[0].at(0)) % kKinds.size());
    // What follows the kind, uncut, for the kinds that read one text.
    const QByteArray rest = Fuzz::split(Fuzz::bytes(data, size), 2).at(1);
    if (kind == QLatin1String("feed")) {
        readFeed(QString::fromUtf8(rest));
    } else if (kind == QLatin1String("notes")) {
        (void)UpdateFeed::notesText(QString::fromUtf8(rest));
    } else if (kind == QLatin1String("signature")) {
        (void)UpdateSignature::refusal(parts[4], QString::fromUtf8(parts[1]),
            QString::fromUtf8(parts[2]), QString::fromUtf8(parts[3]));
    } else {
        unpack(rest);
    }
    return 0;
}
