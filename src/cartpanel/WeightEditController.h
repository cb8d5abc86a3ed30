#pragma once

#include "CartItem.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ScaleController;

// The weight edit dialog of a weighed line: the weight typed in the shown
// unit (grams for kilogram lines, millilitres for litre lines) or read from
// the scale, the price per stored unit and the new total. "Update" hands
// the weight in the stored unit to onSave.
class WeightEditController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the cart panel")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY changed)
    Q_PROPERTY(double currentWeight READ currentWeight NOTIFY changed)
    Q_PROPERTY(QString displayUnit READ displayUnit NOTIFY changed)
    Q_PROPERTY(QString storageUnit READ storageUnit NOTIFY changed)
    Q_PROPERTY(QString pricePerText READ pricePerText NOTIFY changed)
    Q_PROPERTY(QString weightLineText READ weightLineText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
    Q_PROPERTY(bool scaleConnected READ scaleConnected NOTIFY changed)
public:
    // The scale is the registered one unless given.
    WeightEditController(const CartItem& line, std::function<void(double)> onSave,
        ScaleController* scale = nullptr, QObject* parent = nullptr);
    ~WeightEditController() override;

    // 1250 -> "1250", 123.4 -> "123.4", 12.5 -> "12.5", 2.5 -> "2.5".
    static QString formatDisplayWeight(double weight);

    QString name() const { return m_name; }
    QString fieldText() const { return m_fieldText; }
    double currentWeight() const { return m_currentWeight; }
    QString displayUnit() const { return m_displayUnit; }
    QString storageUnit() const { return m_storageUnit; }
    double pricePerStorageUnit() const { return m_pricePerStorageUnit; }
    double totalPrice() const;
    QString pricePerText() const;
    QString weightLineText() const;
    QString totalText() const;
    bool canUpdate() const { return m_currentWeight > 0; }
    bool scaleConnected() const;

    // The line as it is now: its name, units and price; its weight too
    // unless one was typed or read from the scale.
    void setLine(const CartItem& line);

    // The field was edited.
    Q_INVOKABLE void setFieldText(const QString& text);
    // After the dialog's first frame: a scale that was not connected is
    // asked to connect to its saved port.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void update();
    // Any way of closing: stop listening and disconnect a scale this
    // dialog connected.
    Q_INVOKABLE void close();

signals:
    void changed();
    void closed();

private:
    void readLine(const CartItem& line);
    void takeReading();
    double toStorage(double shown) const;

    QString m_name;
    QString m_unitTypeName;
    QString m_unit;
    QString m_displayUnit;
    QString m_storageUnit;
    QString m_fieldText;
    double m_currentWeight = 0;
    double m_pricePerStorageUnit = 0;
    std::function<void(double)> m_onSave;
    QPointer<ScaleController> m_scale;
    bool m_scaleConnectedAtOpening = false;
    bool m_weightChosen = false;
    bool m_closed = false;
};
