#pragma once

#include "CatalogueMenuStore.h"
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
    MenuStartupSettle()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MenuStartupSettle::tap);
    }
    ~MenuStartupSettle()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    MenuStartupSettle(const MenuStartupSettle&) = delete;
    MenuStartupSettle& operator=(const MenuStartupSettle&) = delete;

    void settle()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        if (!registry.isPrepared<MenuViewModel>())
            return;
        const MenuViewModel* menu = registry.find<MenuViewModel>();
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isProductsLoading() && !menu->isCategoriesLoading(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_pullsEnded >= m_pullsStarted, 30000);
        if (!registry.isPrepared<MenuLocalStore>())
            return;
        const auto* store = dynamic_cast<CatalogueMenuStore*>(registry.find<MenuLocalStore>());
        if (store)
            QTRY_VERIFY_WITH_TIMEOUT(
                store->index()->isCurrent() && !store->index()->isBuilding(), 30000);
    }

private:
    static void tap(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (MenuStartupSettle* self = s_current) {
            if (text.contains(QLatin1String("Background product sync started")))
                ++self->m_pullsStarted;
            else if (text.contains(QLatin1String("Background sync complete"))
                || text.contains(QLatin1String("Background product sync failed")))
                ++self->m_pullsEnded;
            if (self->m_previous)
                self->m_previous(type, context, text);
        }
    }

    static inline MenuStartupSettle* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    int m_pullsStarted = 0;
    int m_pullsEnded = 0;
};
