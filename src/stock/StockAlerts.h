#pragma once

#include "InventoryController.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Opens the stock alerts panel over the application root: the root's
// stock alerts layer follows the requests.
class StockAlerts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static StockAlerts& instance();
    static StockAlerts* create(QQmlEngine*, QJSEngine*);

    void showPanel(InventoryController* controller);

signals:
    void panelRequested(InventoryController* controller);

private:
    StockAlerts() = default;
};
