#pragma once

#include "Product.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ScaleController;

// What the weight panel uses of its neighbours; the opener fills it.
struct WeightPanelServices {
    // The back office's availability answer as a console line; empty: no question asked.
    std::function<QCoro::Task<QString>(qint64 itemId, int quantity)> checkAvailability;
    std::function<double(const QString& productId)> cartQuantity;
    std::function<void(const Product&, const QJsonObject& customizations, const QString& price)> addToCart;
    std::function<void()> openWeightScreen;
};

// The weight capture panel of a product sold by weight or volume: the weight
// from the scale while it is connected, or typed, or one of three quick
// choices, in the product's display unit (grams, millilitres), priced in its
// storage unit (kilograms, litres); adds one cart line carrying the weight.
class WeightProductPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the selling screen")
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)
    Q_PROPERTY(QString flatPriceText READ flatPriceText CONSTANT)
    Q_PROPERTY(QString flatPriceAmount READ flatPriceAmount CONSTANT)
    Q_PROPERTY(QString displayUnit READ displayUnit CONSTANT)
    Q_PROPERTY(QString storageUnit READ storageUnit CONSTANT)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
    Q_PROPERTY(QString helperText READ helperText CONSTANT)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY changed)
    Q_PROPERTY(double weight READ weight NOTIFY changed)
    Q_PROPERTY(QString weightShown READ weightShown NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString addText READ addText NOTIFY changed)
    Q_PROPERTY(QVariantList quickChoices READ quickChoices NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool scaleConnected READ scaleConnected NOTIFY scaleChanged)
    Q_PROPERTY(QString scaleWeightText READ scaleWeightText NOTIFY scaleChanged)
public:
    static inline const QString invalidWeightText = QStringLiteral("Please enter a valid weight greater than 0");

    WeightProductPanelController(Product product, WeightPanelServices services,
        ScaleController* scale = nullptr, QObject* parent = nullptr);
    ~WeightProductPanelController() override;

    QString productName() const { return m_product.name; }
    QString currencySymbol() const;
    QString flatPriceText() const;
    QString flatPriceAmount() const { return currencySymbol() + money(m_flatPrice); }
    QString displayUnit() const { return m_displayUnit; }
    QString storageUnit() const { return m_storageUnit; }
    QString hintText() const;
    QString helperText() const;
    QString fieldText() const { return m_fieldText; }
    void setFieldText(const QString& text);
    double weight() const { return m_weight; }
    QString weightShown() const;
    double totalPrice() const { return priceOf(m_weight); }
    QString totalText() const;
    QString addText() const;
    QVariantList quickChoices() const;
    bool checking() const { return m_checking; }
    bool scaleConnected() const;
    QString scaleWeightText() const;
    bool isClosed() const { return m_closed; }

    // The weight as the line's "weight_info" shows it: 250, 0.25, 1.5.
    static QString weightInfoNumber(double weight);

    Q_INVOKABLE void quickSelect(int value);
    // After the first frame: connects the saved scale when it was not connected.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void add() { addTask(); }
    QCoro::Task<> addTask();
    // "Connect": the panel closes and the scale's settings page opens.
    Q_INVOKABLE void openWeightScreen();
    // Stops listening to the scale; a connection the panel made is closed.
    Q_INVOKABLE void close();

signals:
    void changed();
    void scaleChanged();
    void closed();

private:
    double priceOf(double displayWeight) const;
    void takeReading(bool needConnection);
    QString money(double value) const;

    Product m_product;
    WeightPanelServices m_services;
    QPointer<ScaleController> m_scale;
    std::optional<QString> m_unitTypeName;
    std::optional<QString> m_unit;
    QString m_displayUnit;
    QString m_storageUnit;
    double m_flatPrice = 0;
    QString m_fieldText;
    double m_weight = 0;
    bool m_wasScaleConnected = false;
    bool m_checking = false;
    bool m_closed = false;
};
