// The analysis without the network: the stored offers judged by the
// offline engine.
#include "OffersController.h"

#include "CartController.h"
#include "CompleteOfflineOffersService.h"
#include "OfflineOfferConversion.h"
#include "ServiceRegistry.h"

#include <QDebug>

#include <stdexcept>

namespace {
const QString kOfflineTag = QStringLiteral("[OffersController] ");

// The menu's category of a cart line's product; 0 when unknown. The cart
// keeps the menu's products until they change, so nothing is rebuilt at
// each cart change.
qint64 offlineCategoryOf(const QHash<QString, Product>& products, const QString& productId)
{
    const auto it = products.constFind(productId);
    if (it == products.constEnd() || !it->categoryId)
        return 0;
    bool ok = false;
    const qint64 id = it->categoryId->trimmed().toLongLong(&ok);
    return ok ? id : 0;
}
}

QCoro::Task<> OffersController::analyzeCartOffline()
{
    QPointer<OffersController> self(this);
    try {
        CartController* cart = this->cart();
        if (!cart)
            co_return;
        const QHash<QString, Product> products = cart->productsMap();
        QList<offline::CartItemForOffer> lines;
        for (const CartItem& line : cart->items()) {
            if (line.isRewardItem())
                continue;
            // The line's own quantity: a weighed line counts its weight for
            // money, and offers that count units take its whole part.
            lines << offline::CartItemForOffer { line.id, line.name, offlineCategoryOf(products, line.id),
                line.numericPrice(), line.quantity };
        }
        qDebug().noquote() << kOfflineTag
                + QStringLiteral("Offline analysis: %1 cart lines, %2 engine lines, %3 products")
                      .arg(cart->items().size())
                      .arg(lines.size())
                      .arg(allProducts().size());
        auto* engine = ServiceRegistry::instance().find<CompleteOfflineOffersService>();
        if (!engine)
            throw std::runtime_error("offline offer engine not registered");
        auto analysing = engine->analyzeCart(lines, offline::CustomerData { 0, CustomerType::all });
        const BoxResult<offline::CartAnalysisResult> result = co_await std::move(analysing);
        if (!self)
            co_return;
        if (!result.ok())
            throw std::runtime_error(result.error.toStdString());
        const offline::CartAnalysisResult& found = result.value;
        cart = this->cart();
        if (!cart)
            co_return;
        {
            OwnCartWrite own(*this);
            cart->clearOfferDiscounts();
            cart->clearRewardItems();
        }
        setAppliedOffers({});
        setAvailableOffers({});
        if (found.automaticOffers.isEmpty() && found.availableOffers.instantApply.isEmpty()
            && found.availableOffers.couponRequired.isEmpty()) {
            calculateTotalDiscount();
            mergeServerOffers();
            co_return;
        }
        QList<CartOffer> automatic;
        for (const offline::AppliedOffer& applied : found.automaticOffers)
            automatic << OfflineOfferConversion::automaticOffer(applied, lines, allProducts());
        const bool suppressed = suppressNotifications();
        setSuppressNotifications(true);
        try {
            co_await processAutoApplyOffers(automatic);
        } catch (...) {
            setSuppressNotifications(suppressed);
            throw;
        }
        if (!self)
            co_return;
        mergeServerOffers();
        setSuppressNotifications(suppressed);
        cancelDebounce();
        qInfo().noquote() << kOfflineTag
                + QStringLiteral("Offline analysis: %1 offers applied, discount %2")
                      .arg(appliedOffers().size())
                      .arg(totalDiscount());
        const double total = this->cart() ? this->cart()->totalAmount() : 0;
        QList<CartOffer> listed;
        for (const CompleteOffer& offer : found.availableOffers.instantApply)
            listed << OfflineOfferConversion::listedOffer(offer, total);
        for (const CompleteOffer& offer : found.availableOffers.couponRequired)
            listed << OfflineOfferConversion::listedOffer(offer, total);
        setAvailableOffers(listed);
    } catch (const std::exception& e) {
        qWarning().noquote() << kOfflineTag + QStringLiteral("Offline analysis failed: ")
                + QString::fromUtf8(e.what());
        if (self)
            clearOffers();
    }
}
