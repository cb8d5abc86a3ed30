#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The screens a customer-facing display can show; the JSON form is the name.
enum class CustomerDisplayMode { idle, cart, payment, paid, thanks };

// One cart line as the customer sees it: every field is finished text.
struct CustomerDisplayLine {
    QString name;
    QString qty;
    QString price;
    QString detail;
    QString note;

    static CustomerDisplayLine fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // keys in the order above
    bool operator==(const CustomerDisplayLine&) const = default;
};

// One summary row under the lines; a discount row is drawn as a saving.
struct CustomerDisplayRow {
    QString label;
    QString value;
    bool discount = false;

    static CustomerDisplayRow fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // keys in the order above
    bool operator==(const CustomerDisplayRow&) const = default;
};

// The one message of every customer-facing display: the same value goes to
// the second-screen window as JSON and to the serial QR display as bytes.
// A value: the with...() copies make new messages.
struct CustomerDisplayContent {
    CustomerDisplayMode mode = CustomerDisplayMode::idle;
    std::optional<QString> qrData;
    std::optional<QString> qrImageUrl;
    QString amountText;
    QString orderNumber;
    QString caption;
    QString hint;
    QList<CustomerDisplayLine> lines;
    QString savingsText;
    QList<CustomerDisplayRow> rows;
    QString customerName;
    QString pointsText;
    QString orderTypeText;
    QString orderNote;
    QString businessName;
    QString logoUrl;
    bool askPhone = false;
    QString phoneStatus;
    QString phoneMessage;
    QString busyText;
    QString gateway;

    // What clearing sends, what an empty cart becomes and what every
    // display shows before its first message.
    static const CustomerDisplayContent& idleMessage();

    static CustomerDisplayContent fromJson(const QJsonObject& json);
    QJsonObject toJson() const; // the 21 keys
    // The text on the link: the 21 keys in their fixed order (a QJsonObject
    // sorts its keys), compact UTF-8.
    QByteArray toJsonText() const;

    CustomerDisplayContent withBranding(const QString& name, const QString& logo) const;
    CustomerDisplayContent withBusy(const QString& text) const;

    // The name after "Payments securely processed by ".
    static QString gatewayName(const QString& key);

    static QString modeName(CustomerDisplayMode mode);

    bool operator==(const CustomerDisplayContent&) const = default;
};
