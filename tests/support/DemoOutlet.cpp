#include "DemoOutlet.h"

#include "FakeBackOffice.h"

#include <QJsonArray>

namespace {
// The demo staff member and the PIN that logs them in (see the README).
const QString kDemoEmail = QStringLiteral("maya.fernandes@demo.brelvo.app");
const QString kDemoPin = QStringLiteral("246810");

QJsonObject demoEmployee()
{
    return QJsonObject { { QStringLiteral("id"), 101 },
        { QStringLiteral("name"), QStringLiteral("Maya Fernandes") },
        { QStringLiteral("email"), kDemoEmail },
        { QStringLiteral("username"), QStringLiteral("maya") }, { QStringLiteral("role_id"), 6 },
        { QStringLiteral("role"), QStringLiteral("POS Operator") },
        { QStringLiteral("phone"), QStringLiteral("5550101") },
        { QStringLiteral("country_code"), QStringLiteral("+1") },
        { QStringLiteral("branch_id"), 1 }, { QStringLiteral("tenant_id"), 1 },
        { QStringLiteral("status"), 5 },
        { QStringLiteral("create_date"), QStringLiteral("2024-03-07T18:30:00Z") } };
}

FakeResponse pinLogin(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    if (body.value(QLatin1String("email")).toString() != kDemoEmail
        || body.value(QLatin1String("pin")).toString() != kDemoPin) {
        return FakeResponse::json(
            QJsonObject { { QStringLiteral("success"), false },
                { QStringLiteral("message"), QStringLiteral("Invalid credentials") },
                { QStringLiteral("errors"),
                    QJsonObject { { QStringLiteral("validation"),
                        QStringLiteral("Invalid PIN. Please try again.") } } } },
            400);
    }
    QJsonArray permissions;
    for (const char* name : { "dashboard", "sales-report", "apply-discount", "cancel-order" })
        permissions.append(QJsonObject { { QStringLiteral("id"), 1 },
            { QStringLiteral("title"), QLatin1String(name) },
            { QStringLiteral("name"), QLatin1String(name) }, { QStringLiteral("access"), 1 } });
    return FakeResponse::json(QJsonObject { { QStringLiteral("success"), true },
        { QStringLiteral("message"), QStringLiteral("Login successful") },
        { QStringLiteral("token"), QStringLiteral("demo-session-token") },
        { QStringLiteral("user"), demoEmployee() }, { QStringLiteral("branch_id"), 1 },
        { QStringLiteral("permission"), permissions } });
}
}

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
    backOffice.on("GET", QStringLiteral("/pos/users"),
        FakeResponse::envelope(QJsonArray { demoEmployee(),
            QJsonObject { { QStringLiteral("id"), 102 },
                { QStringLiteral("name"), QStringLiteral("Ravi Menon") },
                { QStringLiteral("email"), QStringLiteral("ravi.menon@demo.brelvo.app") },
                { QStringLiteral("role_id"), 5 }, { QStringLiteral("status"), 5 } } }));
    backOffice.on("POST", QStringLiteral("/auth/pin-login"), &pinLogin);
    // Anything else the demo does not know answers with an empty success, so
    // the terminal runs rather than stopping on a missing fixture.
    backOffice.setFallback([](const RecordedRequest& request) {
        if (request.method == "GET")
            return FakeResponse::envelope(QJsonArray {});
        return FakeResponse::envelope(QJsonObject {});
    });
}
