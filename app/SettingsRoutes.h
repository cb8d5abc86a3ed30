#pragma once

#include <QVariant>
#include <QVariantMap>

// The branch details route: the page's two controllers, scoped to the route;
// the caller ID settings page's card.
namespace SettingsRoutes {
QVariantMap branchDetailsProperties(const QVariant& arguments);
QVariantMap callerIdSettingsProperties(const QVariant& arguments);
// The POS settings page: the device's settings and the two cards it hosts.
QVariantMap posSettingsProperties(const QVariant& arguments);
// The device and branch information pages: each its controller, scoped to
// the route (or the settings page) that shows it, loaded once per visit.
QVariantMap deviceInformationProperties(const QVariant& arguments);
QVariantMap branchInformationProperties(const QVariant& arguments);
// The idle banner's page over the registered banner settings.
QVariantMap bannerSettingsProperties(const QVariant& arguments);
}
