#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The optional texts an address carries beside its label and address line,
// in the order their JSON keys are written.
struct AddressDetails {
    std::optional<QString> apartment;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> postCode; // "post_code"
    std::optional<QString> latitude;
    std::optional<QString> longitude;
    std::optional<QString> recipientName; // "recipient_name"
    std::optional<QString> phone;

    bool operator==(const AddressDetails&) const = default;
};

// An address to create or update on the back office.
struct CreateAddressRequest {
    QString label;
    QString address;
    AddressDetails details;

    // "label" and "address" always; each optional key only when its text is
    // present and not empty.
    QJsonObject toJson() const;
    // Absent keys read as empty (label, address) or none; a value of another
    // kind fails with the key in error.
    static std::optional<CreateAddressRequest> fromJson(
        const QJsonObject& json, QString* error = nullptr);

    bool operator==(const CreateAddressRequest&) const = default;
};

// One delivery address of a customer. A negative id marks an address still
// waiting in the address queue.
struct CustomerAddress {
    qint64 id = 0;
    qint64 customerId = 0; // "user_id"
    QString label;
    QString address;
    AddressDetails details;

    // A value of another kind than expected fails, with the key in error.
    static std::optional<CustomerAddress> fromJson(
        const QJsonObject& json, QString* error = nullptr);
    // "id", "user_id", "label", "address" and the six place keys always
    // (null when absent); "recipient_name" and "phone" only when not empty.
    QJsonObject toJson() const;
    // The address line, then apartment, city, state and post code that are
    // not empty, joined with ", ".
    QString getFullAddress() const;

    bool operator==(const CustomerAddress&) const = default;
};

// The answer of an address list: its "data" (empty when absent).
struct CustomerAddressListResponse {
    QList<CustomerAddress> data;
    // Set when the fetch failed, so a failure is told from an empty list.
    std::optional<QString> error;

    // Fails when "data" is not a list or an element is not an address object.
    static std::optional<CustomerAddressListResponse> fromJson(
        const QJsonObject& answer, QString* error = nullptr);
};

// The answer of an address create or update: its "data" address.
struct CustomerAddressResponse {
    CustomerAddress data;

    // Fails when "data" is not an address object.
    static std::optional<CustomerAddressResponse> fromJson(
        const QJsonObject& answer, QString* error = nullptr);
};
