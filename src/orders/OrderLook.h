#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The order texts small QML elements show without a controller.
class OrderLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // "1 item", "12 items"; empty below 1.
    Q_INVOKABLE QString itemCountText(int count) const;
    // The status colour of a status name (any case), by the theme.
    Q_INVOKABLE QColor statusColor(const QString& statusName) const;
    Q_INVOKABLE QString orderTypeIcon(const QString& orderTypeText) const;
};
