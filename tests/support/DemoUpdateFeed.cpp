/*
 * Serves an update feed with a single item at three paths. seed() names the running version with
 * no enclosure, while offer() names a newer one and adds an enclosure that points to the installer
 * it also serves.
 */
#include "DemoUpdateFeed.h"

#include "FakeBackOffice.h"

namespace DemoUpdateFeed {
namespace {
void serveFeed(FakeBackOffice& backOffice, const QString& version, const QString& enclosure)
{
    // Both texts go in with one arg() call, so a percent sign followed by a digit in the enclosure
    // is not taken for a place marker.
    const QByteArray feed = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
        "<channel><title>Brelvo POS</title>\n"
        "<item><title>Version %1</title><sparkle:version>%1</sparkle:version>%2</item>\n"
        "</channel></rss>\n")
                                .arg(version, enclosure)
                                .toUtf8();
    FakeResponse answer;
    answer.body = feed;
    answer.contentType = "application/xml";
    // Production, QA and development builds read their own file.
    for (const char* path : { "/updates/appcast_windows.xml", "/updates/qa/appcast_windows.xml",
             "/updates/dev/appcast_windows.xml" })
        backOffice.on("GET", QString::fromLatin1(path), answer);
}
}

void seed(FakeBackOffice& backOffice, const QString& runningVersion)
{
    serveFeed(backOffice, runningVersion, {});
}

QString installerPath(const QString& version)
{
    return QStringLiteral("/updates/brelvo-pos-%1.exe").arg(version);
}

void offer(FakeBackOffice& backOffice, const QString& newerVersion, const FakeResponse& installer)
{
    const QString path = installerPath(newerVersion);
    backOffice.on("GET", path, installer);
    // The length is the byte count of the installer body, so it agrees with the answer registered
    // above.
    serveFeed(backOffice, newerVersion,
        QStringLiteral("<enclosure url=\"%1%2\" length=\"%3\" type=\"application/octet-stream\"/>")
            .arg(backOffice.baseUrl(), path)
            .arg(installer.body.size()));
}
}
