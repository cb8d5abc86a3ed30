#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The order type of the order being built ("TAKEAWAY", "DELIVERY",
// "DINE_IN", ...) among those the store configuration enables.
class ServiceSelectionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString orderType READ orderType WRITE setOrderType NOTIFY changed)
    Q_PROPERTY(QStringList enabledOrderTypes READ enabledOrderTypes NOTIFY changed)
public:
    explicit ServiceSelectionController(QObject* parent = nullptr);

    QString orderType() const { return m_orderType; }
    void setOrderType(const QString& type);
    // "DELIVERY" 5, "TAKEAWAY" 10, "POS" 15, "DINEIN" 20; any other 10.
    int orderTypeValue() const;
    // Selects the order type.
    void selectService(const QString& type, bool navigateToTables = false);
    QStringList enabledOrderTypes() const { return m_enabled; }

    // Re-reads the enabled order types from the store configuration's
    // "orderTypes"; an order type no longer enabled switches to "TAKEAWAY"
    // when that is enabled, else to the first enabled one.
    Q_INVOKABLE void refreshEnabledOrderTypes();

signals:
    void changed();

private:
    QString m_orderType = QStringLiteral("TAKEAWAY");
    QStringList m_enabled;
};
