/*
 * Fills the clock-out's till hooks with functions that look up the till controller on each call,
 * so one registered or removed later is respected.
 */
#include "TillClockOut.h"

#include "AuthController.h"
#include "ServiceRegistry.h"
#include "TillController.h"
#include "TillSheets.h"

void TillClockOut::fill(AuthSessionServices& services)
{
    services.hasActiveTillSession = [] {
        // Without a registered till there is no open session, and the check below ends at once.
        auto* till = ServiceRegistry::instance().find<TillController>();
        return till && till->hasActiveSession();
    };
    services.checkCurrentTillSession = []() -> QCoro::Task<> {
        if (auto* till = ServiceRegistry::instance().find<TillController>()) {
            auto check = till->checkCurrentSession();
            co_await std::move(check);
        }
    };
    services.showTillClosingSheet = [](std::function<void()> onClosed) {
        return TillSheets::instance().showClosing(std::move(onClosed));
    };
}
