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

// The cart offer that convert makes of one of the engine's offers; none,
// logged, when it cannot be made.
template <typename Convert>
std::optional<CartOffer> offlineOffer(const offline::AppliedOffer& found, Convert convert)
{
    try {
        const std::optional<CartOffer> offer = convert();
        if (!offer)
            qInfo().noquote() << kOfflineTag
                    + QStringLiteral("Offer %1 (%2) not listed: its free lines cannot be built")
                          .arg(found.offer.id, found.offer.name);
        return offer;
    } catch (const std::exception& e) {
        // One unworkable offer costs only itself.
        qWarning().noquote() << kOfflineTag
                + QStringLiteral("Skipping offer %1 (%2): ").arg(found.offer.id, found.offer.name)
                + QString::fromUtf8(e.what());
        return std::nullopt;
    }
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
            if (!earnsOffers(line))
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
        const quint64 asked = ++m_offlineAsked;
        const quint64 cartAsked = m_cartChanges;
        auto analysing = engine->analyzeCart(lines, offline::CustomerData { 0, CustomerType::all });
        const BoxResult<offline::CartAnalysisResult> result = co_await std::move(analysing);
        if (!self)
            co_return;
        // The engine runs off this thread: the cart may have moved on while
        // it did. The answer for an older cart is dropped; the analysis that
        // follows the change (or that was asked later) applies its own.
        if (asked != m_offlineAsked || cartAsked != m_cartChanges) {
            qDebug().noquote() << kOfflineTag
                    + QStringLiteral("Offline analysis of an older cart dropped");
            co_return;
        }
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
        setListedOffers({}, {});
        if (found.automaticOffers.isEmpty() && found.availableOffers.instantApply.isEmpty()
            && found.availableOffers.couponRequired.isEmpty()) {
            calculateTotalDiscount();
            mergeServerOffers();
            co_return;
        }
        QList<CartOffer> automatic;
        for (const offline::AppliedOffer& applied : found.automaticOffers) {
            if (auto offer = offlineOffer(applied, [&] {
                    return OfflineOfferConversion::automaticOffer(applied, lines, allProducts());
                }))
                automatic << *offer;
        }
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
        // Returns earn nothing: the guide is worked on the sale alone.
        const double sale = this->cart() ? this->cart()->saleAmount() : 0;
        QList<CartOffer> listed;
        QHash<qint64, ListedOffline> forms;
        for (const auto* list : { &found.availableOffers.instantApply, &found.availableOffers.couponRequired }) {
            const bool coupon = list == &found.availableOffers.couponRequired;
            for (const offline::AppliedOffer& offer : *list) {
                const CartOffer shown = OfflineOfferConversion::listedOffer(offer.offer, sale);
                const auto applied = offlineOffer(offer, [&] {
                    return OfflineOfferConversion::appliedListedOffer(shown, offer, lines, allProducts());
                });
                if (!applied)
                    continue;
                listed << shown;
                forms.insert(shown.id, ListedOffline { *applied, coupon });
            }
        }
        setListedOffers(listed, forms);
    } catch (const std::exception& e) {
        qWarning().noquote() << kOfflineTag + QStringLiteral("Offline analysis failed: ")
                + QString::fromUtf8(e.what());
        if (self)
            clearOffers();
    }
}
