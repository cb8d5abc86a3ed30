/*
 * Ties the return flow together around one permanent controller, made on first use by
 * controller(). The cart submits through submit(), showSuccess() opens the result page with its
 * exchange flag, and successProperties() reads that flag back for the page. The controller's own
 * navigation leads to the menu or to newReturn().
 */
#include "ReturnsRoutes.h"

#include "ApiService.h"
#include "AppNavigator.h"
#include "CartController.h"
#include "ReturnController.h"
#include "ServiceRegistry.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_PreOrdersPlugin)

namespace {
AppNavigator* returnsNavigator()
{
    return ServiceRegistry::instance().find<AppNavigator>();
}
}

namespace ReturnsRoutes {

ReturnController* controller()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (auto* found = registry.find<ReturnController>())
        return found;
    auto* made = new ReturnController(registry.find<ApiService>(), registry.find<CartController>());
    made->setNavigation({ [] {
                             if (auto* navigator = returnsNavigator())
                                 navigator->replaceAll(QStringLiteral("/menu"));
                         },
        &newReturn });
    return registry.put(made, { .permanent = true });
}

QVariantMap successProperties(const QVariant& arguments)
{
    // Only a real bool counts: the text "true" or the number 1 gives false, although QVariant
    // could convert them.
    const QVariant exchange = arguments.toMap().value(QStringLiteral("isExchange"));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller()) },
        { QStringLiteral("isExchange"), exchange.typeId() == QMetaType::Bool && exchange.toBool() } };
}

// The strings are taken by value so that they live in the coroutine while it is suspended.
QCoro::Task<bool> submit(QString returnType, QString refundMethod)
{
    ReturnController* returns = controller();
    if (returnType != QLatin1String("exchange"))
        returns->setRefundMethod(refundMethod);
    co_return co_await returns->submit(returnType);
}

void showSuccess(bool exchange)
{
    if (auto* navigator = returnsNavigator())
        navigator->push(QStringLiteral("/return-success"), QVariantMap { { QStringLiteral("isExchange"), exchange } });
}

void newReturn()
{
    AppNavigator* navigator = returnsNavigator();
    if (!navigator)
        return;
    // With /menu, /cart, /return-success the second last is /cart, so it pops to /menu. With fewer
    // than three pages, or when popTo() fails, the menu replaces everything.
    const QStringList history = navigator->history();
    // This page, then the cart's own page, then whatever lies under it.
    if (history.size() >= 3 && history.at(history.size() - 2) == QLatin1String("/cart")
        && navigator->popTo(history.at(history.size() - 3)))
        return;
    // Closing the selling screen that holds the cart would leave nothing.
    navigator->replaceAll(QStringLiteral("/menu"));
}

}
