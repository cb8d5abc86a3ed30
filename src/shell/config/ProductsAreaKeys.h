#pragma once

#include <QString>

// The selling screen's product-area settings, one spelling for both users:
// the POS settings page writes them and the product area reads them.
namespace ProductsAreaKeys {
inline const QString kButtonStyle = QStringLiteral("pos_button_style");
inline const QString kGridColumns = QStringLiteral("pos_grid_columns");
inline const QString kShowMenuCards = QStringLiteral("show_menu_cards");
} // namespace ProductsAreaKeys
