#pragma once

#include "CartItem.h"
#include "OpenItemController.h"
#include "OrderDetails.h"
#include "ServedByPicker.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class CartController;
class QQmlEngine;
class QJSEngine;

// What the line controls read of the session and the store.
struct CartLineActionPeers {
    std::function<bool()> canCancelOrders; // the staff member has "cancel-order"
    std::function<QString()> outletType; // lower case
    std::function<bool()> isQsrMode;
    // The store configuration and the logged-in staff member.
    static CartLineActionPeers fromStore();
};

// The controls of every cart line: plus, minus and delete (with a manager's
// approval for lines the kitchen has or of a paid order), the cooking
// instruction, the served-by employee and the weight editor. Lines are
// named by their line key (CartController::lineKey); the cart is the
// registered one.
class CartLineActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ServedByPicker* servedByPicker READ servedByPicker CONSTANT)
public:
    // Not default-constructible, so QML takes the registered one via create().
    explicit CartLineActions(CartLineActionPeers peers, QObject* parent = nullptr);
    CartLineActions(CartLineActionPeers peers, EmployeeSource employees, QObject* parent = nullptr);
    ~CartLineActions() override;

    // The registered instance (a bare one when none is), owned by C++.
    static CartLineActions* create(QQmlEngine*, QJSEngine*);

    // The "Assign Served By" sheet of the lines.
    ServedByPicker* servedByPicker() const { return m_picker; }

    // What the row draws for a line map of the panel (its "key").
    Q_INVOKABLE QVariantMap view(const QVariant& line) const;

    Q_INVOKABLE void increment(const QString& key);
    Q_INVOKABLE void decrement(const QString& key);
    Q_INVOKABLE void remove(const QString& key);
    Q_INVOKABLE void saveInstruction(const QString& key, const QString& text);
    Q_INVOKABLE void assignServedBy(const QString& key, int employeeId, const QString& name);
    Q_INVOKABLE void clearServedBy(const QString& key);
    // Opens the sheet for the line, unless stillWanted says otherwise once
    // the employees are in; its choice or "Clear" applies to the line.
    QCoro::Task<> pickServedBy(QString key, std::function<bool()> stillWanted = {});
    Q_INVOKABLE void openSweetBoxComposer(const QString& key) { emit sweetBoxComposerRequested(key); }
    // A fresh open item dialog state under the outlet's rules, owned by the caller.
    Q_INVOKABLE OpenItemController* openItemController();

    // Minus: one unit less; the last unit removes the line.
    QCoro::Task<> decrementLine(QString key);
    // Delete: the whole line.
    QCoro::Task<> deleteLine(QString key);
    QCoro::Task<> applyServedBy(
        QString key, std::optional<int> employeeId, std::optional<QString> employeeName);

    // The cart's line with this key, if it has one.
    std::optional<CartItem> lineOf(const QString& key) const;

    // Whether a change to the line needs a manager: never with "cancel-order";
    // always on a paid order; else when the kitchen has the product.
    bool itemRequiresApproval(const OrderDetails& details, const CartItem& line) const;

signals:
    void sweetBoxComposerRequested(const QString& key);

private:
    CartController* cart() const;
    int indexOf(const QString& key) const;
    QCoro::Task<> changeLine(QString key, bool wholeLine);
    void performDecrement(const CartItem& line);
    void performDelete(const CartItem& line);
    static void refuse(const QString& message);

    CartLineActionPeers m_peers;
    std::unique_ptr<ApiService> m_api;
    ServedByPicker* m_picker = nullptr;
};
