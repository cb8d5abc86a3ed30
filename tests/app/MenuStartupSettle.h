#pragma once

#include "CatalogueMenuStore.h"
#include "LogCapture.h"
#include "MenuCatalogueIndex.h"
#include "MenuViewModel.h"
#include "ServiceRegistry.h"

#include <QtTest>

// Lets the menu's start-up work end before a test resets the registry: the
// first products read waits for the catalogue index (built on a worker
// thread), the background pull of the products for the back office and the
// save after it for the index again. Work still waiting when the registry
// goes is never resumed. The pull says on the console when it starts and
// ends, so the settle counts those lines from the moment it is made.
class MenuStartupSettle {
public:
    MenuStartupSettle() = default;
    MenuStartupSettle(const MenuStartupSettle&) = delete;
    MenuStartupSettle& operator=(const MenuStartupSettle&) = delete;

    void settle()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        if (!registry.isPrepared<MenuViewModel>())
            return;
        const MenuViewModel* menu = registry.find<MenuViewModel>();
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isProductsLoading() && !menu->isCategoriesLoading(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(pullsEnded() >= pullsStarted(), 30000);
        if (!registry.isPrepared<MenuLocalStore>())
            return;
        const auto* store = dynamic_cast<CatalogueMenuStore*>(registry.find<MenuLocalStore>());
        if (store)
            QTRY_VERIFY_WITH_TIMEOUT(
                store->index()->isCurrent() && !store->index()->isBuilding(), 30000);
    }

private:
    qsizetype pullsStarted() const { return m_log.texts().filter(QLatin1String("Background product sync started")).size(); }
    qsizetype pullsEnded() const
    {
        const QStringList lines = m_log.texts();
        return lines.filter(QLatin1String("Background sync complete")).size()
            + lines.filter(QLatin1String("Background product sync failed")).size();
    }

    LogCapture m_log { LogCapture::PassOn::yes };
};
