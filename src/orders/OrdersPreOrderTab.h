#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What the orders screen needs of the pre-orders for their tab: the
// pre-orders subsystem provides one; without it the screen has no such tab.
class OrdersPreOrderTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pre-orders")
    Q_PROPERTY(QUrl content READ content CONSTANT)
public:
    using QObject::QObject;

    // The tab's QML content; it takes this object as its "tab".
    virtual QUrl content() const = 0;
    // Loads the pre-orders again; not waited for.
    Q_INVOKABLE virtual void refresh() = 0;
    // Whether the screen shows the tab now.
    virtual void setShown(bool shown) { Q_UNUSED(shown) }
};
