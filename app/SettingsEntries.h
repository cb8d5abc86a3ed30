#pragma once

#include "SettingsShellController.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>

// The settings shell on "/settings": its sidebar entries, in order, and the
// pages they show. The entries follow the outlet type of the moment: a
// retail outlet has no weighing scale.
namespace SettingsEntries {
QList<SettingsEntry> entries();
// The route's page: a shell that starts on the first entry.
QVariantMap shellProperties(const QVariant& arguments);
QVariantMap appearanceProperties();
QVariantMap dataSyncProperties();
}
