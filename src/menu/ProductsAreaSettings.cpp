#include "ProductsAreaSettings.h"

#include "Preferences.h"
#include "ProductCardText.h"
#include "StoreInfoManager.h"

#include <QDebug>

namespace {
const QString kButtonStyle = QStringLiteral("pos_button_style");
const QString kGridColumns = QStringLiteral("pos_grid_columns");
const QString kShowCards = QStringLiteral("show_menu_cards");
}

ProductsAreaSettings::ProductsAreaSettings(Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(&preferences)
{
}

bool ProductsAreaSettings::showImages() const
{
    return m_preferences->getString(kButtonStyle, QStringLiteral("with_image"))
        == QLatin1String("with_image");
}

int ProductsAreaSettings::savedGridColumns() const
{
    return int(m_preferences->getInt(kGridColumns, 0));
}

bool ProductsAreaSettings::showMenuCards() const
{
    const bool fallback = !ProductCardText::isRetailType(StoreInfoManager::outletType());
    const QJsonValue stored = m_preferences->value(kShowCards);
    return stored.isBool() ? stored.toBool() : fallback;
}

void ProductsAreaSettings::setTempShowMenuCards(bool on)
{
    if (!m_preferences->setBool(kShowCards, on))
        qWarning().noquote() << "[ProductsArea] Could not store show_menu_cards";
    emit changed();
}
