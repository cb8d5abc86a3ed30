#include "ProductsAreaSettings.h"

#include "Preferences.h"
#include "ProductCardText.h"
#include "ProductsAreaKeys.h"
#include "StoreInfoManager.h"

#include <QDebug>

ProductsAreaSettings::ProductsAreaSettings(Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(&preferences)
{
}

bool ProductsAreaSettings::showImages() const
{
    return m_preferences->getString(ProductsAreaKeys::kButtonStyle, QStringLiteral("with_image"))
        == QLatin1String("with_image");
}

int ProductsAreaSettings::savedGridColumns() const
{
    return int(m_preferences->getInt(ProductsAreaKeys::kGridColumns, 0));
}

bool ProductsAreaSettings::showMenuCards() const
{
    const bool fallback = !ProductCardText::isRetailType(StoreInfoManager::outletType());
    const QJsonValue stored = m_preferences->value(ProductsAreaKeys::kShowMenuCards);
    return stored.isBool() ? stored.toBool() : fallback;
}

void ProductsAreaSettings::setTempShowMenuCards(bool on)
{
    if (!m_preferences->setBool(ProductsAreaKeys::kShowMenuCards, on))
        qWarning().noquote() << "[ProductsArea] Could not store show_menu_cards";
    emit changed();
}
