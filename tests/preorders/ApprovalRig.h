/*
 * Puts together what an approval test needs and builds matching answers for it. start() comes
 * first, as it brings up the back office, the clock and the registered controllers that logIn()
 * and the pointers rely on; stop() takes them down. The request helpers read the installed clock,
 * so their expiry moves with the test's time.
 */
#pragma once

// A signed-in terminal with the real cart, the approval controller and the
// device's code, whose back office is a fake on loopback; time moves only by
// hand.

#include "AppSnackbar.h"
#include "AuthController.h"
#include "BackOfficeTestKit.h"
#include "CartController.h"
#include "DeviceController.h"
#include "OrderApprovalController.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>

struct ApprovalRig {
    BackOfficeRig office;
    ManualClock clock { QDateTime(QDate(2026, 3, 1), QTime(12, 0)) };
    // This pointer and the two below are null until start() succeeds and are not to be used after
    // stop().
    CartController* cart = nullptr;
    OrderApprovalController* approvals = nullptr;
    AuthController* auth = nullptr;

    bool start()
    {
        // A failed start leaves the clock, the registry and the pointers untouched.
        if (!office.start(QStringLiteral("k")))
            return false;
        Clock::setInstance(&clock);
        AppSnackbar::instance().reset();
        configureStore(4, 12);
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put<DeviceController>(new DeviceController(Preferences::instance()));
        cart = registry.put<CartController>(new CartController);
        approvals = registry.put<OrderApprovalController>(new OrderApprovalController);
        auth = registry.put<AuthController>(new AuthController);
        return true;
    }
    // The registry is emptied before the office stops, so the controllers go while their server is
    // still there.
    void stop()
    {
        ServiceRegistry::instance().reset();
        AppSnackbar::instance().reset();
        office.stop();
    }
    FakeBackOffice& fake() { return *office.fake; }

    // Blocks until the login task ends. Each title given becomes a right with access on; one left
    // out is simply absent.
    bool logIn(const QStringList& permissions)
    {
        QJsonArray rights;
        for (const QString& p : permissions)
            rights.append(QJsonObject { { "id", 1 }, { "title", p }, { "name", p }, { "access", true } });
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 4 }, { "permission", rights } };
        return QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user))
            .value("success")
            .toBool();
    }

    // A granted request whose code expires the given seconds from now.
    static QByteArray grantedAnswer(qint64 expiresInSeconds = 300, int attempts = 3)
    {
        // With the clock at 12:00:00, 300 seconds gives 12:05:00; a negative value gives a code
        // that has already expired.
        const QString expires = Clock::instance().now().addSecs(expiresInSeconds).toString(Qt::ISODate);
        return QStringLiteral(R"({"success":true,"data":{"approval_request_id":9,"order_id":812,)"
                              R"("request_type":"remove_item","approver_name":"Asha Rao","approver_phone":"+91 98000 00000",)"
                              R"("expires_at":"%1","attempts_remaining":%2,"otp_sent_via":["sms","whatsapp"]}})")
            .arg(expires)
            .arg(attempts)
            .toUtf8();
    }
    // Parsed from the same JSON the office would send, so both forms carry the same values.
    static ApprovalRequest request(qint64 expiresInSeconds = 300, int attempts = 3)
    {
        const QJsonObject data
            = QJsonDocument::fromJson(grantedAnswer(expiresInSeconds, attempts)).object().value("data").toObject();
        return *ApprovalRequest::fromJson(data);
    }
};
