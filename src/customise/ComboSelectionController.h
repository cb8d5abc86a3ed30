#pragma once

#include "Product.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The combo group sheet's picks: per group the positions picked, in pick
// order, the hint and validity of each group, and the selections list the
// card adds to the cart.
class ComboSelectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened for a combo")
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QVariantList groupRows READ groupRows NOTIFY changed)
    Q_PROPERTY(bool allGroupsValid READ allGroupsValid NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
public:
    explicit ComboSelectionController(Product product, QObject* parent = nullptr);

    QString productName() const { return m_product.name; }
    // name, required, hint, hintAlert, radio and options {label, variation,
    // surcharge, chosen, dimmed} per group.
    QVariantList groupRows() const;
    bool groupValid(int group) const;
    bool allGroupsValid() const;
    QString buttonText() const;
    QString hint(int group) const;

    Q_INVOKABLE void toggleOption(int group, int option);
    // The selections list: {"group_id", "group_name", "selections"} per group.
    QJsonArray result() const;
    // Confirms: announces the result once (the sheet closes first).
    Q_INVOKABLE void confirm();

    // A number or numeric text; none otherwise.
    static std::optional<double> toDouble(const QJsonValue& value);

signals:
    void changed();
    void confirmed(const QJsonArray& selections);

private:
    QJsonObject group(int index) const { return m_product.comboGroups.at(index).toObject(); }
    QJsonArray options(int index) const;
    int minSelect(int index) const;
    int maxSelect(int index) const;

    Product m_product;
    QList<QList<int>> m_selected; // per group, positions in pick order
};
