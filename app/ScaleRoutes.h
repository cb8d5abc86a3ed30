#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>

struct Product;

// The weighing scale's page and the weight capture panel of the selling screen.
namespace ScaleRoutes {
// The registered scale; without one, a new one registered for good (it then
// loads its settings, scans and connects as at start-up).
QVariantMap weightScreenProperties(const QVariant& arguments);
// The panel's controller for a weighed product, owned by QML.
QObject* weightPanel(const Product& product);
}
