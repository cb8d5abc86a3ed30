#include "DemoOutlet.h"

#include "FakeBackOffice.h"

#include <QJsonArray>

void DemoOutlet::seed(FakeBackOffice& backOffice)
{
    const QJsonObject settings {
        { QStringLiteral("company_name"), QStringLiteral("Brelvo Demo Kitchen") },
        { QStringLiteral("currency_symbol"), QStringLiteral("$") },
        { QStringLiteral("phone_verification"), 10 },
    };
    backOffice.on("GET", QStringLiteral("/frontend/setting"), FakeResponse::envelope(settings));
    backOffice.on(
        "POST", QStringLiteral("/device-logs/upload"), FakeResponse::envelope(QJsonObject {}));
    // Anything else the demo does not know answers with an empty success, so
    // the terminal runs rather than stopping on a missing fixture.
    backOffice.setFallback([](const RecordedRequest& request) {
        if (request.method == "GET")
            return FakeResponse::envelope(QJsonArray {});
        return FakeResponse::envelope(QJsonObject {});
    });
}
