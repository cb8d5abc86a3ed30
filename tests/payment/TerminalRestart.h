#pragma once

// Checkout started as the program starts it, and a kill at one of its steps:
// the composition root's rows for the cart, the staff session and checkout,
// in the table's order, then a login whose cart restore is wired as the
// application root wires it.
#include "AuthController.h"
#include "BoxStore.h"
#include "CheckoutWiring.h"
#include "CompositionRoot.h"
#include "PaymentController.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QFile>
#include <QJsonObject>
#include <QSet>

#include <QCoro/QCoroTask>

// Registers the rows over the services the caller registered before them.
inline void registerCheckoutRows(Preferences& preferences)
{
    static const QSet<QByteArray> rows { "CartController", "AuthController", "CustomersController",
        "PaymentController" };
    for (const CompositionRoot::Registration& row : CompositionRoot::registrationTable()) {
        if (row.registerIt && rows.contains(row.type))
            row.registerIt(preferences);
    }
    if (auto* auth = ServiceRegistry::instance().find<AuthController>()) {
        AuthSessionServices services;
        CheckoutWiring::wireCartSession(services);
        auth->setServices(std::move(services));
    }
}

// A staff login of branch 3; false (with the reason) when it failed.
inline bool logIn(QString* reason = nullptr)
{
    auto* auth = ServiceRegistry::instance().find<AuthController>();
    if (!auth)
        return false;
    const QJsonObject user { { "id", 41 }, { "name", "Asha" }, { "phone", "98450 11111" },
        { "role_id", 6 }, { "branch_id", 3 } };
    const QVariantMap result = QCoro::waitFor(
        auth->loginWithVerifiedOtp(QStringLiteral("98450 11111"), QStringLiteral("tok-1"), user));
    if (reason)
        *reason = result.value(QStringLiteral("message")).toString();
    return result.value(QStringLiteral("success")).toBool();
}

// The shared preferences file as a checkout step left it, written back
// after the registry is gone: what a kill at that step leaves for the next
// start (the local database keeps what it had by then and after, but for
// the KOT firing journal, put back as the step left it).
class KillAtStep {
public:
    KillAtStep(PaymentController& payment, const QString& step)
    {
        QObject::connect(
            &payment, &PaymentController::checkoutStep, &payment, [this, step](const QString& at) {
                if (at == step)
                    take();
            });
    }
    // The file as it is now (the first time only).
    void take()
    {
        if (m_taken)
            return;
        QFile file(Preferences::instance().filePath());
        m_taken = file.open(QIODevice::ReadOnly);
        m_bytes = file.readAll();
        if (Box* journal = BoxStore::instance().box(QStringLiteral("kot_firing_journal")))
            m_journal = journal->get(QStringLiteral("current"));
    }
    bool reached() const { return m_taken; }
    // The registry and the shared preferences dropped, the file as it was.
    bool restart() const
    {
        const QString path = Preferences::instance().filePath();
        ServiceRegistry::instance().reset();
        Preferences::resetShared();
        if (Box* journal = BoxStore::instance().box(QStringLiteral("kot_firing_journal"))) {
            const bool back = m_journal.isValid()
                ? bool(journal->put(QStringLiteral("current"), m_journal))
                : bool(journal->remove(QStringLiteral("current")));
            if (!back)
                return false;
        }
        QFile file(path);
        return m_taken && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(m_bytes) == m_bytes.size();
    }

private:
    bool m_taken = false;
    QByteArray m_bytes;
    QVariant m_journal;
};
