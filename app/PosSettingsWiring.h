#pragma once

#include "CategoryLayoutSettings.h"
#include "FeedSettings.h"
#include "MenuCategorySettings.h"
#include "ProductsAreaSettings.h"

#include <memory>

class PosSettingsController;
class Preferences;

// The device's POS settings, registered once for the whole run, and the
// views the menu, the cart, the feeds and caller ID read them through.
namespace PosSettingsWiring {
// The registered controller; registered (and loaded) on first use.
PosSettingsController* controller();
void registerController(Preferences& preferences);
std::shared_ptr<FeedSettings> feedSettings();
// The cart's "show_due_button" and "show_place_order_button".
std::optional<bool> cartButton(const QString& key);
}

// The category bars' layout and the Hold switch.
class PosCategoryLayoutSettings : public CategoryLayoutSettings {
    Q_OBJECT
public:
    explicit PosCategoryLayoutSettings(PosSettingsController* settings, QObject* parent = nullptr);
    QString layout() const override;
    void setCategoryLayout(const QString& value) override;
    bool showHoldButton() const override;

private:
    PosSettingsController* m_settings;
};

// The hidden set and the device order the menu applies.
class PosMenuCategorySettings : public MenuCategorySettings {
    Q_OBJECT
public:
    explicit PosMenuCategorySettings(PosSettingsController* settings, QObject* parent = nullptr);
    QSet<QString> hiddenCategoryIds() const override;
    QStringList categoryOrder() const override;
    void saveCategoryOrder(const QStringList& keys) override;

private:
    PosSettingsController* m_settings;
};

// The product grid's style, items per row and item cards.
class PosProductsAreaSettings : public ProductsAreaSettings {
    Q_OBJECT
public:
    explicit PosProductsAreaSettings(PosSettingsController* settings, QObject* parent = nullptr);
    bool showImages() const override;
    int savedGridColumns() const override;
    bool showMenuCards() const override;
    void setTempShowMenuCards(bool on) override;

private:
    PosSettingsController* m_settings;
};
