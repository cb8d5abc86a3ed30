#pragma once

#include <QString>

// The POS settings page's stored keys, one spelling for every user: the page
// writes them; the category bars, the order feed, the cart's buttons and the
// customer display read them.
namespace PosSettingsKeys {
inline const QString kAutoPrint = QStringLiteral("auto_print_kot_mqtt");
inline const QString kSound = QStringLiteral("aggregator_notification_sound");
inline const QString kDualScreen = QStringLiteral("dual_screen_mode");
inline const QString kQrEnabled = QStringLiteral("qr_display_enabled");
inline const QString kQrPort = QStringLiteral("qr_display_port");
inline const QString kQrBaud = QStringLiteral("qr_display_baud");
inline const QString kHold = QStringLiteral("show_hold_button");
inline const QString kDue = QStringLiteral("show_due_button");
inline const QString kPlaceOrder = QStringLiteral("show_place_order_button");
inline const QString kHidden = QStringLiteral("hidden_category_ids");
inline const QString kLayout = QStringLiteral("pos_category_layout");
inline const QString kOrder = QStringLiteral("pos_category_order");
} // namespace PosSettingsKeys
