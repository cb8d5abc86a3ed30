/*
 * Runs the dialog that puts an item which is not on the menu into the cart. load() fetches the tax
 * groups and preselects one; add() starts the coroutine addToCart(), which checks the typed text,
 * the tax group and the outlet's rules, waits for a manager when the price calls for it, and then
 * builds a cart line on the placeholder product. load() has to come before add(), because an empty
 * group list lets an item through without a tax group. cancelApproval() reaches a suspended
 * addToCart() through the m_abandoned flag.
 */
#include "OpenItemController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "ManagerApproval.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

// The controller keeps this copy, so a setting changed while the dialog is open does not reach it.
OpenItemRules OpenItemRules::fromStore()
{
    OpenItemRules rules;
    rules.enabled = StoreInfoManager::openItemEnabled();
    rules.maxPerOrder = StoreInfoManager::openItemMaxPerOrder();
    rules.requirePin = StoreInfoManager::openItemRequirePin();
    rules.maxPrice = StoreInfoManager::openItemMaxPrice();
    rules.branchId = StoreInfoManager::branchId();
    return rules;
}

// The database service is looked up inside the lambdas at each call, so the sources can be built
// before it is registered.
OpenItemSources OpenItemSources::fromDatabase()
{
    OpenItemSources sources;
    sources.taxGroups = [] {
        auto* db = ServiceRegistry::instance().find<DatabaseService>();
        if (!db)
            return QVariantList();
        auto groups = db->getCachedTaxGroups();
        if (!groups.ok())
            qWarning().noquote() << QStringLiteral("[OpenItemDialog] Failed to load tax groups: ") + groups.error;
        // A failed load gives the same empty list as an outlet without tax groups; only the
        // warning tells them apart.
        return groups.ok() ? groups.value : QVariantList();
    };
    sources.placeholderId = []() -> std::optional<qint64> {
        auto* db = ServiceRegistry::instance().find<DatabaseService>();
        if (!db)
            return std::nullopt;
        CatalogueStore catalogue(db);
        auto product = catalogue.getOpenItemPlaceholder();
        // A read error and a missing product both end as no id, and addToCart() then asks the user
        // to sync the menu.
        if (!product.ok() || !product.value)
            return std::nullopt;
        return product.value->id;
    };
    return sources;
}

OpenItemController::OpenItemController(OpenItemRules rules, OpenItemSources sources, QObject* parent)
    : QObject(parent)
    , m_rules(rules)
    , m_sources(std::move(sources))
{
}

// Two taxes of 9 percent and a fixed charge of 5 give 18, because the fixed amount is left out. A
// group without taxes gives 0, which keeps its label free of a rate.
double OpenItemController::taxGroupTotalRate(const QVariantMap& group)
{
    double rate = 0;
    for (const QVariant& entry : group.value(QStringLiteral("taxes")).toList()) {
        const QVariantMap tax = entry.toMap();
        const int type = tax.value(QStringLiteral("type")).toInt();
        // Types 10 and 1 are percentages; the others fixed amounts.
        if (type == 10 || type == 1)
            rate += tax.value(QStringLiteral("tax_rate")).toDouble();
    }
    return rate;
}

QString OpenItemController::taxGroupLabel(const QVariantMap& group)
{
    const QVariant nameValue = group.value(QStringLiteral("name"));
    const QString name = nameValue.isNull() ? QStringLiteral("Tax") : nameValue.toString();
    const double rate = taxGroupTotalRate(group);
    // The rounding touches the label only; the cart line gets the group with its exact rates.
    if (rate > 0 && !name.contains(QLatin1Char('%')))
        return name + QStringLiteral(" (") + QString::number(qint64(std::round(rate))) + QStringLiteral("%)");
    return name;
}

// Hands QML just the id and the label. The full groups stay in m_groups, where addToCart() finds
// the chosen one again by id.
QVariantList OpenItemController::taxGroups() const
{
    QVariantList out;
    for (const QVariant& g : m_groups)
        out.append(QVariantMap { { QStringLiteral("id"), g.toMap().value(QStringLiteral("id")).toInt() },
            { QStringLiteral("label"), taxGroupLabel(g.toMap()) } });
    return out;
}

void OpenItemController::selectTaxGroup(int id)
{
    m_selectedTaxGroupId = id;
    emit changed();
}

QString OpenItemController::currency() const
{
    return AppConfig::currencySymbol();
}

// Tests the rules in the same order as the approval condition in addToCart(). Change both
// together, or the hint will no longer match when approval is asked for.
QString OpenItemController::pinHintText() const
{
    if (m_rules.requirePin)
        return QStringLiteral("Manager OTP approval required for every open item.");
    if (m_rules.maxPrice != 0)
        return QStringLiteral("Manager OTP approval required for items above ") + currency()
            + QString::number(qint64(std::round(m_rules.maxPrice))) + QLatin1Char('.');
    return QStringLiteral("Manager OTP approval required for all open items (max price is 0).");
}

// For "12.345" the point sits at index 2, so "3" and "4" are 1 and 2 places behind it and pass,
// while "5" is 3 places behind and stops the loop, leaving "12.34". A second point also stops it,
// as do digits of other scripts, which isDigit() alone would accept.
QString OpenItemController::filterPrice(const QString& text)
{
    qsizetype end = 0;
    qsizetype point = -1;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (c == QLatin1Char('.') && point < 0) {
            point = end;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127 || (point >= 0 && end - point > 2))
            break;
    }
    return text.left(end);
}

// The first group marked as default wins, else the first in the list. Without groups the selection
// stays empty and selectedTaxGroupId() reports -1.
void OpenItemController::load()
{
    m_groups = m_sources.taxGroups ? m_sources.taxGroups() : QVariantList();
    m_selectedTaxGroupId.reset();
    for (const QVariant& g : std::as_const(m_groups)) {
        if (g.toMap().value(QStringLiteral("is_default")).toBool()) {
            m_selectedTaxGroupId = g.toMap().value(QStringLiteral("id")).toInt();
            break;
        }
    }
    if (!m_selectedTaxGroupId && !m_groups.isEmpty())
        m_selectedTaxGroupId = m_groups.first().toMap().value(QStringLiteral("id")).toInt();
    emit changed();
}

void OpenItemController::add(const QString& name, const QString& price)
{
    // The values go in as parameters, not captures: parameters are copied into the coroutine
    // frame, while the lambda object and its captures are gone once this statement ends.
    [](OpenItemController* self, QString n, QString p) -> QCoro::Task<> {
        co_await self->addToCart(n, p);
    }(this, name, price);
}

// The request to the manager is not withdrawn. The notice goes away at once, and the waiting
// coroutine reads the flag when the answer arrives.
void OpenItemController::cancelApproval()
{
    m_abandoned = true;
    m_awaitingApproval = false;
    emit changed();
}

// Both errors are set on each call, so name and price problems show together and a corrected field
// loses its old message. Length counts after trimming, so " ab " is too short. A price of 0
// passes.
bool OpenItemController::validate(const QString& name, const QString& price)
{
    const QString n = name.trimmed();
    const QString p = price.trimmed();
    m_nameError = n.isEmpty() ? QStringLiteral("Please enter item name")
        : n.size() < 3        ? QStringLiteral("Name must be at least 3 characters")
                              : QString();
    bool ok = false;
    const double value = p.toDouble(&ok);
    m_priceError = p.isEmpty()          ? QStringLiteral("Please enter price")
        : (!ok || value < 0) ? QStringLiteral("Please enter a valid price")
                             : QString();
    emit changed();
    return m_nameError.isEmpty() && m_priceError.isEmpty();
}

void OpenItemController::showError(const QString& title, const QString& message)
{
    AppSnackbar::instance().showSolid(QStringLiteral("error"), title, message, 4000);
    emit errorShown(title, message);
}

// The cheap checks come first, so a manager is not asked about an item that would be refused
// anyway. The strings are taken by value because they must last across the wait.
QCoro::Task<bool> OpenItemController::addToCart(QString name, QString price)
{
    QPointer<OpenItemController> self(this);
    if (!validate(name, price))
        co_return false;
    if (!m_groups.isEmpty() && !m_selectedTaxGroupId) {
        showError(QStringLiteral("Tax Group Required"), QStringLiteral("Please select a tax group for this item."));
        co_return false;
    }
    if (!m_rules.enabled) {
        showError(QStringLiteral("Open Item Disabled"),
            QStringLiteral("Open Item has been disabled for this outlet. Contact your manager."));
        co_return false;
    }
    const QString itemName = name.trimmed();
    const double value = price.trimmed().toDouble();
    auto* cart = ServiceRegistry::instance().find<CartController>();
    // With a limit of 2 and two open lines in the cart, 2 >= 2 refuses the third. Sweet boxes do
    // not count. Without a cart the count is skipped and the add fails further down.
    if (m_rules.maxPerOrder >= 1 && cart) {
        qsizetype openLines = 0;
        for (const CartItem& line : cart->items())
            openLines += line.isOpenItem && !line.isSweetBox() ? 1 : 0;
        if (openLines >= m_rules.maxPerOrder) {
            showError(QStringLiteral("Open Item Limit Reached"),
                QStringLiteral("Maximum %1 open item%2 allowed per order.")
                    .arg(m_rules.maxPerOrder)
                    .arg(m_rules.maxPerOrder == 1 ? QString() : QStringLiteral("s")));
            co_return false;
        }
    }
    // A price equal to the limit needs no approval.
    if (m_rules.requirePin || m_rules.maxPrice == 0 || value > m_rules.maxPrice) {
        auto* approval = ServiceRegistry::instance().find<ManagerApproval>();
        if (!approval) {
            showError(QStringLiteral("Error"),
                QStringLiteral("Failed to request approval: manager approval is not available on this terminal"));
            co_return false;
        }
        // Clears a cancel left from an earlier attempt, which would otherwise discard this
        // approval.
        m_abandoned = false;
        m_awaitingApproval = true;
        emit changed();
        const bool approved = co_await approval->approveOpenItem(m_rules.branchId, itemName, value);
        // The controller may be destroyed during the wait, so no member may be touched before this
        // check.
        if (!self)
            co_return false;
        m_awaitingApproval = false;
        emit changed();
        if (m_abandoned || !approved)
            co_return false;
    }

    m_busy = true;
    emit changed();
    bool added = false;
    const auto placeholder = m_sources.placeholderId ? m_sources.placeholderId() : std::nullopt;
    if (!placeholder) {
        showError(QStringLiteral("Open Item Not Available"),
            QStringLiteral("Open item is not configured. Please sync your menu and try again."));
    } else {
        // Stays empty when the outlet has no tax groups.
        std::optional<QJsonObject> group;
        for (const QVariant& g : std::as_const(m_groups)) {
            if (m_selectedTaxGroupId && g.toMap().value(QStringLiteral("id")).toInt() == *m_selectedTaxGroupId)
                group = QJsonObject::fromVariantMap(g.toMap());
        }
        const CartItem line = CartItem::fromOpenItem(
            QString::number(*placeholder), itemName, group, m_selectedTaxGroupId, value);
        // This text is shown when there is no cart; otherwise the call can put its own reason
        // here.
        QString error = QStringLiteral("the cart is not available");
        if (cart && cart->addOpenItemToCart(line, &error)) {
            added = true;
            emit closeRequested();
        } else {
            showError(QStringLiteral("Error"), QStringLiteral("Failed to add item to cart: ") + error);
        }
    }
    // A listener of closeRequested may delete the controller, so self is tested once more before
    // the busy flag is cleared.
    if (self) {
        m_busy = false;
        emit changed();
    }
    co_return added;
}
