#include "DemoUpdateFeed.h"

#include "FakeBackOffice.h"

namespace DemoUpdateFeed {

void seed(FakeBackOffice& backOffice, const QString& runningVersion)
{
    const QByteArray feed = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
        "<channel><title>Brelvo POS</title>\n"
        "<item><title>Version %1</title><sparkle:version>%1</sparkle:version></item>\n"
        "</channel></rss>\n")
                                .arg(runningVersion)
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
