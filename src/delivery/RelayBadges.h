#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The colour of an order source's badge: the platform's own colour when the
// source names one exactly (letters and digits only, any case), else indigo.
QColor sourceBrandColor(const QString& source);

// The fixed texts and colours of a relayed order's chips; the same in the
// light and the dark theme.
class RelayBadges : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Empty for a status that has no chip (ended, drafts, unknown codes).
    Q_INVOKABLE QString statusText(int status, bool pickUp) const;
    Q_INVOKABLE QColor statusColor(int status) const;
    Q_INVOKABLE QColor brandColor(const QString& source) const { return sourceBrandColor(source); }
    // "web", "app" or "other": which icon the source badge shows.
    Q_INVOKABLE QString sourceKind(const QString& source) const;
    Q_INVOKABLE QString shipmentText(const QString& courierName, const QString& awbCode) const;
    // "Delivery" for 5, "Pick-up" for 10, else empty.
    Q_INVOKABLE QString orderTypeText(int orderType) const;
    Q_INVOKABLE QColor orderTypeColor(int orderType) const;
};
