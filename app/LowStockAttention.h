#pragma once

#include "AttentionSources.h"

// The bell's low-stock share: the registered inventory controller's alerts
// and its panel, looked up at each call.
class LowStockAttention : public LowStockNotifications {
    Q_OBJECT
public:
    using LowStockNotifications::LowStockNotifications;
    int count() const override;
    void showPanel() override;

    // Registers one for the life of the process.
    static void registerOnce();
};
