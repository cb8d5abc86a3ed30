#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

enum class PrinterConnectionType { usb, bluetooth, network, windowsSystem };
enum class BluetoothMode { classic, ble };
enum class PrinterPurpose { receipt, kot, bar, bakery, label, custom };
enum class PaperSize { mm58, mm80 };

// Value names as stored ("network"), and the text form of log lines and
// messages ("PrinterConnectionType.network").
QString connectionTypeName(PrinterConnectionType type);
QString bluetoothModeName(BluetoothMode mode);
QString printerPurposeName(PrinterPurpose purpose);
QString toString(PrinterConnectionType type);
QString toString(BluetoothMode mode);
QString toString(PrinterPurpose purpose);

// Parse rules of the stored form, case-insensitive. An unknown connection
// type gives nothing; unknown purposes read as receipt, unknown modes as none.
std::optional<PrinterConnectionType> stringToConnectionType(const QString& text);
PrinterPurpose stringToPrinterPurpose(const QString& text);
std::optional<BluetoothMode> stringToBluetoothMode(const QString& text);

// The one description of a printer: how it is reached, what it is for and
// how it prints. Built with designated initialisers in field order; treated
// as immutable, changes go through copyWith. Equal when the ids are equal.
struct ThermalPrinter {
    QString id;
    QString deviceName;
    std::optional<QString> advName;
    std::optional<QString> address;
    PrinterConnectionType connectionType = PrinterConnectionType::network;
    std::optional<QString> vendorId;
    std::optional<QString> productId;
    std::optional<QString> port;
    std::optional<BluetoothMode> bluetoothMode;
    PaperSize paperSize = PaperSize::mm80;
    bool forKitchen = false;
    int copies = 1;
    QJsonValue templateJson = QJsonValue::Null;
    PrinterPurpose purpose = PrinterPurpose::receipt;
    bool isDefault = false;
    std::optional<QString> kitchenName;
    int priority = 0;
    std::optional<QString> driverName;
    std::optional<bool> isWindowsSystemPrinter;
    std::optional<int> charsPerLine;
    bool isConnected = false;

    // A field given here replaces the record's; clearCharsPerLine empties
    // charsPerLine and wins over a given one.
    struct Changes {
        std::optional<QString> id;
        std::optional<QString> deviceName;
        std::optional<QString> advName;
        std::optional<QString> address;
        std::optional<PrinterConnectionType> connectionType;
        std::optional<QString> vendorId;
        std::optional<QString> productId;
        std::optional<QString> port;
        std::optional<BluetoothMode> bluetoothMode;
        std::optional<PaperSize> paperSize;
        std::optional<bool> forKitchen;
        std::optional<int> copies;
        std::optional<QJsonValue> templateJson;
        std::optional<PrinterPurpose> purpose;
        std::optional<bool> isDefault;
        std::optional<QString> kitchenName;
        std::optional<int> priority;
        std::optional<QString> driverName;
        std::optional<bool> isWindowsSystemPrinter;
        std::optional<int> charsPerLine;
        std::optional<bool> isConnected;
        bool clearCharsPerLine = false;
    };
    ThermalPrinter copyWith(const Changes& changes) const;

    // Refuses the whole record (nothing, with the reason in error) on a
    // missing required key, a key of the wrong JSON type or an unknown
    // connection type; never repairs.
    static std::optional<ThermalPrinter> fromJson(
        const QJsonObject& json, QString* error = nullptr);
    static std::optional<ThermalPrinter> fromJsonString(
        const QString& text, QString* error = nullptr);
    QJsonObject toJson() const;
    // Compact JSON text with the keys in jsonKeys() order.
    QString toJsonString() const;
    // The 21 keys of the stored form, in their written order.
    static const QStringList& jsonKeys();

    static QString generateId(const QString& deviceName, PrinterConnectionType type,
        const std::optional<QString>& address = std::nullopt);
    // The id a new printer is saved under among the saved ones. A network
    // printer whose id is its address keeps it unless another printer,
    // on another port of that address, holds it: then it is the address and
    // the port ("192.168.1.50:9101"), so the first printer's id stays and
    // neither replaces the other.
    // A saved record of this printer under either of those ids (same
    // address and port) keeps its id: one printer is one record.
    static QString idAmong(const ThermalPrinter& printer, const QList<ThermalPrinter>& saved);
    // True when both are network printers on one address and port, each
    // saved under an id made from that address (bare or with the port):
    // two records of one printer.
    static bool sameAddressRecord(const ThermalPrinter& a, const ThermalPrinter& b);
    // The TCP port a network printer is reached on: `port` when it is a
    // port number, else 9100.
    quint16 networkPort() const;

    QString toString() const;
    bool operator==(const ThermalPrinter& other) const { return id == other.id; }
};

inline size_t qHash(const ThermalPrinter& printer, size_t seed = 0)
{
    return qHash(printer.id, seed);
}

Q_DECLARE_METATYPE(ThermalPrinter)
