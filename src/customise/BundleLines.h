#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The lines of a fixed bundle's contents: "×" quantity chip and label.
class BundleLines : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "display_label" when not empty; else the item name with " (variation)".
    static QString label(const QJsonObject& component);
    // "1" when absent or not a number; whole numbers without decimals, else one.
    static QString quantityText(const QJsonValue& quantity);
    // {quantity, label} per map entry of the components, in order.
    static QVariantList lines(const QJsonArray& components);
    Q_INVOKABLE QVariantList linesOf(const QVariant& components) const;
};
