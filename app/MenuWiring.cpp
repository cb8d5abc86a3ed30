#include "MenuWiring.h"

#include "CartController.h"
#include "CartPeers.h"
#include "MenuCartState.h"
#include "MenuCategorySettings.h"
#include "MenuOrderType.h"
#include "MenuSellingWiring.h"
#include "MenuViewModel.h"
#include "PosSettingsWiring.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"

#include <QPointer>

namespace {

// The order type of the registered order-type controller.
class SelectedOrderType : public MenuOrderType {
public:
    explicit SelectedOrderType(ServiceSelectionController* selection)
        : m_selection(selection)
    {
        connect(selection, &ServiceSelectionController::changed, this,
            &MenuOrderType::orderTypeChanged);
    }
    int orderTypeValue() const override
    {
        return m_selection ? m_selection->orderTypeValue() : 10;
    }

private:
    QPointer<ServiceSelectionController> m_selection;
};

// The cart's view of the menu: the products loaded so far, for the tax data
// of product lines and the order-type checks.
class MenuForCart : public CartMenu {
public:
    QHash<QString, Product> allLoadedProductsMap() const override
    {
        QHash<QString, Product> products;
        auto* menu = follow();
        if (!menu)
            return products;
        const auto loaded = menu->allLoadedProductsMap();
        products.reserve(loaded.size());
        for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
            if (it.value())
                products.insert(it.key(), *it.value());
        }
        return products;
    }
    qsizetype shownProductCount() const override
    {
        auto* menu = follow();
        return menu ? menu->filteredProducts().size() : 0;
    }
    void filterProductsByCategory() override
    {
        if (auto* menu = follow())
            menu->filterProductsByCategory();
    }

private:
    // The menu is made at its first lookup; its changes are followed from then.
    MenuViewModel* follow() const
    {
        auto* menu = registry().find<MenuViewModel>();
        if (menu && menu != m_followed) {
            m_followed = menu;
            connect(menu, &MenuViewModel::productsChanged, this, &CartMenu::productsChanged);
            // The cart's map is built from the loaded pages: a page read
            // after it was built must renew it, or its taxes go missing.
            connect(menu, &MenuViewModel::loadedPagesChanged, this, &CartMenu::productsChanged);
        }
        return menu;
    }
    mutable QPointer<MenuViewModel> m_followed;
};

class RegisteredCart : public MenuCartState {
public:
    bool isEmpty() const override
    {
        const auto* cart = registry().find<CartController>();
        return !cart || cart->lineCount() == 0;
    }
};
}

void MenuWiring::registerMenu(Preferences& preferences)
{
    // Without an order-type controller the menu makes its own (takeaway).
    if (auto* selection = registry().find<ServiceSelectionController>())
        registry().put<MenuOrderType>(
            static_cast<MenuOrderType*>(new SelectedOrderType(selection)));
    registry().put<MenuCartState>(static_cast<MenuCartState*>(new RegisteredCart));
    registry().put<CartMenu>(static_cast<CartMenu*>(new MenuForCart));
    registry().lazyPut<MenuCategorySettings>([]() -> MenuCategorySettings* {
        return new PosMenuCategorySettings(PosSettingsWiring::controller());
    });
    registry().lazyPut<MenuViewModel>(
        [&preferences] { return new MenuViewModel(&preferences); },
        { .qmlName = QStringLiteral("menuViewModel") });
    MenuSellingWiring::registerSellingPeers(preferences);
}
