#include "MenuWiring.h"

#include "CartController.h"
#include "MenuCartState.h"
#include "MenuCategorySettings.h"
#include "MenuOrderType.h"
#include "MenuViewModel.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"

#include <QPointer>

namespace {
ServiceRegistry& registry()
{
    return ServiceRegistry::instance();
}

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
    registry().lazyPut<MenuCategorySettings>([&preferences]() -> MenuCategorySettings* {
        return new PreferenceCategorySettings(preferences);
    });
    registry().lazyPut<MenuViewModel>(
        [&preferences] { return new MenuViewModel(&preferences); },
        { .qmlName = QStringLiteral("menuViewModel") });
}
