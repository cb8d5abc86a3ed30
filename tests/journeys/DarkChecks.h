#pragma once

#include "ReadableTexts.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"
#include "ThemeController.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>

// Checks of the dark journeys: a screen, panel or popup reads well when its
// ground follows the theme and every text stands out from what is behind it.
namespace darkchecks {

inline bool setTheme(ThemeController::Mode mode)
{
    return ServiceRegistry::instance().find<ThemeController>()->setThemeMode(mode);
}

// The popup's own item (its background, header, content and footer)
// around an item it shows.
inline QQuickItem* popupAround(QQuickItem* item)
{
    for (QQuickItem* up = item; up; up = up->parentItem()) {
        // The popup's own item; its content items may have the popup as
        // their QObject parent too.
        if (up->inherits("QQuickPopupItem"))
            return up;
    }
    return nullptr;
}

// What a screen, panel or popup is drawn on: its background's colour, else its own.
inline QColor groundOf(const QQuickItem* item)
{
    if (const auto* background = item->property("background").value<QQuickItem*>())
        return background->property("color").value<QColor>();
    return item->property("color").value<QColor>();
}

// What keeps the item from reading well: its own ground not dark in the
// dark theme (or light in the light one), or texts that do not stand out
// from what is behind them; empty when it reads well.
inline QString unreadableIn(TerminalHarness& t, QQuickItem* root, const QString& name, bool dark)
{
    if (!root)
        return name + QStringLiteral(" does not show");
    const QColor ground = groundOf(root);
    if ((ground.lightnessF() < 0.5) != dark)
        return QStringLiteral("%1 is drawn %2").arg(name, ground.name());
    return unreadableTexts(root, t.window()->color()).join(QLatin1Char('\n'));
}

// Waits while a colour still fades to the theme's, keeps the screen as
// grabName when given, then says what does not read well in the item
// locate() gives.
inline QString settledUnreadable(TerminalHarness& t, const std::function<QQuickItem*()>& locate, const QString& name,
    bool dark, const QString& grabName = {})
{
    QString problem;
    t.waitFor([&] {
        problem = unreadableIn(t, locate(), name, dark);
        return problem.isEmpty();
    }, name + QStringLiteral(" reads well"));
    if (!grabName.isEmpty())
        t.grab(grabName);
    return problem;
}

inline QString settledUnreadable(TerminalHarness& t, const QString& screen, bool dark, const QString& grabName = {})
{
    return settledUnreadable(t, [&] { return t.find(screen); }, screen, dark, grabName);
}

// A popup, found by an item it shows, in the dark theme; the item itself
// when it is not in one (a sheet of the window).
inline QString popupUnreadable(TerminalHarness& t, const QString& inside, const QString& grabName)
{
    return settledUnreadable(t,
        [&] {
            QQuickItem* item = t.find(inside);
            QQuickItem* popup = popupAround(item);
            return popup ? popup : item;
        },
        QStringLiteral("the popup of ") + inside, true, grabName);
}
} // namespace darkchecks
