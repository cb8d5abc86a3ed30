#include "ThermalPrinter.h"

#include "Clock.h"

#include <QDebug>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

QString connectionTypeName(PrinterConnectionType type)
{
    switch (type) {
    case PrinterConnectionType::usb:
        return QStringLiteral("usb");
    case PrinterConnectionType::bluetooth:
        return QStringLiteral("bluetooth");
    case PrinterConnectionType::network:
        return QStringLiteral("network");
    case PrinterConnectionType::windowsSystem:
        return QStringLiteral("windowsSystem");
    }
    return {};
}

QString bluetoothModeName(BluetoothMode mode)
{
    return mode == BluetoothMode::ble ? QStringLiteral("ble") : QStringLiteral("classic");
}

QString printerPurposeName(PrinterPurpose purpose)
{
    switch (purpose) {
    case PrinterPurpose::receipt:
        return QStringLiteral("receipt");
    case PrinterPurpose::kot:
        return QStringLiteral("kot");
    case PrinterPurpose::bar:
        return QStringLiteral("bar");
    case PrinterPurpose::bakery:
        return QStringLiteral("bakery");
    case PrinterPurpose::label:
        return QStringLiteral("label");
    case PrinterPurpose::custom:
        return QStringLiteral("custom");
    }
    return {};
}

QString toString(PrinterConnectionType type)
{
    return QStringLiteral("PrinterConnectionType.") + connectionTypeName(type);
}

QString toString(BluetoothMode mode)
{
    return QStringLiteral("BluetoothMode.") + bluetoothModeName(mode);
}

QString toString(PrinterPurpose purpose)
{
    return QStringLiteral("PrinterPurpose.") + printerPurposeName(purpose);
}

std::optional<PrinterConnectionType> stringToConnectionType(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == u"usb")
        return PrinterConnectionType::usb;
    if (lower == u"bluetooth")
        return PrinterConnectionType::bluetooth;
    if (lower == u"network")
        return PrinterConnectionType::network;
    if (lower == u"windowssystem" || lower == u"windows")
        return PrinterConnectionType::windowsSystem;
    return std::nullopt;
}

PrinterPurpose stringToPrinterPurpose(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == u"kot" || lower == u"kitchen")
        return PrinterPurpose::kot;
    if (lower == u"bar")
        return PrinterPurpose::bar;
    if (lower == u"bakery")
        return PrinterPurpose::bakery;
    if (lower == u"label")
        return PrinterPurpose::label;
    if (lower == u"custom")
        return PrinterPurpose::custom;
    return PrinterPurpose::receipt;
}

std::optional<BluetoothMode> stringToBluetoothMode(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == u"classic")
        return BluetoothMode::classic;
    if (lower == u"ble")
        return BluetoothMode::ble;
    return std::nullopt;
}

// ---------------------------------------------------------------- reading

namespace {

// Reads one key strictly: absent (missing or null) is fine, a present value
// of another JSON type refuses the record.
class StrictReader {
public:
    explicit StrictReader(const QJsonObject& json)
        : m_json(json)
    {
    }

    QString error;
    bool failed() const { return !error.isNull(); }

    std::optional<QString> text(const char* key)
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (absent(v))
            return std::nullopt;
        if (!v.isString())
            return refuse(key, "a string"), std::nullopt;
        return v.toString();
    }

    std::optional<bool> flag(const char* key)
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (absent(v))
            return std::nullopt;
        if (!v.isBool())
            return refuse(key, "a boolean"), std::nullopt;
        return v.toBool();
    }

    std::optional<int> whole(const char* key)
    {
        const QJsonValue v = m_json.value(QLatin1String(key));
        if (absent(v))
            return std::nullopt;
        const double d = v.toDouble();
        if (!v.isDouble() || std::trunc(d) != d || std::abs(d) > 2147483647.0)
            return refuse(key, "a whole number"), std::nullopt;
        return int(d);
    }

    QString required(const char* key)
    {
        const std::optional<QString> value = text(key);
        if (!value && !failed())
            error = QStringLiteral("Missing required key: %1").arg(QLatin1String(key));
        return value.value_or(QString());
    }

private:
    static bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }
    void refuse(const char* key, const char* expected)
    {
        if (!failed())
            error = QStringLiteral("Key %1 is not %2")
                        .arg(QLatin1String(key), QLatin1String(expected));
    }
    const QJsonObject& m_json;
};

QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A network printer saved under its address, bare or with its port.
bool addressMadeId(const ThermalPrinter& printer)
{
    const QString address = printer.address.value_or(QString());
    return printer.connectionType == PrinterConnectionType::network && !address.isEmpty()
        && (printer.id == address
            || printer.id == address + QLatin1Char(':') + QString::number(printer.networkPort()));
}

} // namespace

std::optional<ThermalPrinter> ThermalPrinter::fromJson(const QJsonObject& json, QString* error)
{
    StrictReader read(json);
    ThermalPrinter p;
    p.id = read.required("id");
    p.deviceName = read.required("deviceName");
    p.advName = read.text("advName");
    p.address = read.text("address");
    p.vendorId = read.text("vendorId");
    p.productId = read.text("productId");
    p.port = read.text("port");
    p.driverName = read.text("driverName");
    p.kitchenName = read.text("kitchenName");
    const QString typeText = read.required("connectionType");
    if (!read.failed()) {
        if (const auto type = stringToConnectionType(typeText))
            p.connectionType = *type;
        else
            read.error = QStringLiteral("Unknown printer connection type: ") + typeText;
    }
    if (const auto mode = read.text("bluetoothMode"))
        p.bluetoothMode = stringToBluetoothMode(*mode);
    if (const auto paper = read.text("paperSize"))
        p.paperSize = *paper == u"58" ? PaperSize::mm58 : PaperSize::mm80;
    p.forKitchen = read.flag("forKitchen").value_or(false);
    p.copies = read.whole("copies").value_or(1);
    const QJsonValue templateJson = json.value(QLatin1String("templateJson"));
    p.templateJson = templateJson.isUndefined() ? QJsonValue(QJsonValue::Null) : templateJson;
    p.isWindowsSystemPrinter = read.flag("isWindowsSystemPrinter");
    p.isConnected = read.flag("isConnected").value_or(false);
    p.charsPerLine = read.whole("charsPerLine");
    p.isDefault = read.flag("isDefault").value_or(false);
    p.priority = read.whole("priority").value_or(0);
    if (const auto purpose = read.text("purpose"))
        p.purpose = stringToPrinterPurpose(*purpose);
    else
        p.purpose = p.forKitchen ? PrinterPurpose::kot : PrinterPurpose::receipt;
    if (read.failed()) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    return p;
}

std::optional<ThermalPrinter> ThermalPrinter::fromJsonString(const QString& text, QString* error)
{
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                ? parseError.errorString()
                : QStringLiteral("Printer JSON is not an object");
        return std::nullopt;
    }
    return fromJson(doc.object(), error);
}

QJsonObject ThermalPrinter::toJson() const
{
    // QJsonObject sorts its keys; the stored text keeps this order (toJsonString).
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("deviceName"), deviceName);
    json.insert(QStringLiteral("advName"), orNull(advName));
    json.insert(QStringLiteral("address"), orNull(address));
    json.insert(QStringLiteral("connectionType"), connectionTypeName(connectionType));
    json.insert(QStringLiteral("vendorId"), orNull(vendorId));
    json.insert(QStringLiteral("productId"), orNull(productId));
    json.insert(QStringLiteral("port"), orNull(port));
    json.insert(QStringLiteral("bluetoothMode"),
        bluetoothMode ? QJsonValue(bluetoothModeName(*bluetoothMode)) : QJsonValue());
    json.insert(QStringLiteral("paperSize"),
        paperSize == PaperSize::mm58 ? QStringLiteral("58") : QStringLiteral("80"));
    json.insert(QStringLiteral("forKitchen"), forKitchen);
    json.insert(QStringLiteral("copies"), copies);
    json.insert(QStringLiteral("templateJson"), templateJson);
    json.insert(QStringLiteral("driverName"), orNull(driverName));
    json.insert(QStringLiteral("isWindowsSystemPrinter"),
        isWindowsSystemPrinter ? QJsonValue(*isWindowsSystemPrinter) : QJsonValue());
    json.insert(QStringLiteral("isConnected"), isConnected);
    json.insert(QStringLiteral("purpose"), printerPurposeName(purpose));
    json.insert(QStringLiteral("isDefault"), isDefault);
    json.insert(QStringLiteral("kitchenName"), orNull(kitchenName));
    json.insert(QStringLiteral("priority"), priority);
    json.insert(
        QStringLiteral("charsPerLine"), charsPerLine ? QJsonValue(*charsPerLine) : QJsonValue());
    return json;
}

const QStringList& ThermalPrinter::jsonKeys()
{
    static const QStringList keys { QStringLiteral("id"), QStringLiteral("deviceName"),
        QStringLiteral("advName"), QStringLiteral("address"), QStringLiteral("connectionType"),
        QStringLiteral("vendorId"), QStringLiteral("productId"), QStringLiteral("port"),
        QStringLiteral("bluetoothMode"), QStringLiteral("paperSize"), QStringLiteral("forKitchen"),
        QStringLiteral("copies"), QStringLiteral("templateJson"), QStringLiteral("driverName"),
        QStringLiteral("isWindowsSystemPrinter"), QStringLiteral("isConnected"),
        QStringLiteral("purpose"), QStringLiteral("isDefault"), QStringLiteral("kitchenName"),
        QStringLiteral("priority"), QStringLiteral("charsPerLine") };
    return keys;
}

QString ThermalPrinter::toJsonString() const
{
    // Written key by key so the text keeps the record's key order.
    const QJsonObject json = toJson();
    QByteArray text = "{";
    for (const QString& key : jsonKeys()) {
        if (text.size() > 1)
            text += ',';
        const QByteArray pair = QJsonDocument(
            QJsonObject { { key,
                json.value(key) } }).toJson(QJsonDocument::Compact);
        text += pair.mid(1, pair.size() - 2);
    }
    text += '}';
    return QString::fromUtf8(text);
}

ThermalPrinter ThermalPrinter::copyWith(const Changes& c) const
{
    ThermalPrinter p = *this;
    auto take = [](auto& field, const auto& change) {
        if (change)
            field = *change;
    };
    take(p.id, c.id);
    take(p.deviceName, c.deviceName);
    take(p.advName, c.advName);
    take(p.address, c.address);
    take(p.connectionType, c.connectionType);
    take(p.vendorId, c.vendorId);
    take(p.productId, c.productId);
    take(p.port, c.port);
    take(p.bluetoothMode, c.bluetoothMode);
    take(p.paperSize, c.paperSize);
    take(p.forKitchen, c.forKitchen);
    take(p.copies, c.copies);
    take(p.templateJson, c.templateJson);
    take(p.purpose, c.purpose);
    take(p.isDefault, c.isDefault);
    take(p.kitchenName, c.kitchenName);
    take(p.priority, c.priority);
    take(p.driverName, c.driverName);
    take(p.isWindowsSystemPrinter, c.isWindowsSystemPrinter);
    take(p.charsPerLine, c.charsPerLine);
    take(p.isConnected, c.isConnected);
    if (c.clearCharsPerLine)
        p.charsPerLine.reset();
    return p;
}

QString ThermalPrinter::generateId(
    const QString& deviceName, PrinterConnectionType type, const std::optional<QString>& address)
{
    if (type == PrinterConnectionType::windowsSystem)
        return deviceName;
    if (type == PrinterConnectionType::usb)
        return QStringLiteral("__") + deviceName;
    if (address && !address->isEmpty())
        return *address;
    qWarning().noquote()
        << QStringLiteral("⚠️WARNING: Bluetooth/Network printer missing address! Device: ")
            + deviceName;
    qWarning().noquote() << QStringLiteral(
        "   Multiple printers with same name will not be properly distinguished.");
    return deviceName + QLatin1Char('_') + QString::number(Clock::instance().epochMs());
}

bool ThermalPrinter::sameAddressRecord(const ThermalPrinter& a, const ThermalPrinter& b)
{
    return addressMadeId(a) && addressMadeId(b) && a.address == b.address && a.networkPort() == b.networkPort();
}

QString ThermalPrinter::idAmong(const ThermalPrinter& printer, const QList<ThermalPrinter>& saved)
{
    const QString address = printer.address.value_or(QString());
    if (printer.connectionType != PrinterConnectionType::network || address.isEmpty() || printer.id != address)
        return printer.id;
    const auto same = std::find_if(
        saved.begin(), saved.end(), [&](const ThermalPrinter& p) { return sameAddressRecord(printer, p); });
    if (same != saved.end())
        return same->id;
    const auto holder = std::find_if(
        saved.begin(), saved.end(), [&](const ThermalPrinter& p) { return p.id == printer.id; });
    if (holder == saved.end() || holder->networkPort() == printer.networkPort())
        return printer.id;
    return address + QLatin1Char(':') + QString::number(printer.networkPort());
}

quint16 ThermalPrinter::networkPort() const
{
    bool ok = false;
    const int number = port.value_or(QString()).toInt(&ok);
    return ok && number > 0 && number <= 65535 ? quint16(number) : quint16(9100);
}

QString ThermalPrinter::toString() const
{
    return QStringLiteral("ThermalPrinter(id: %1, name: %2, type: %3, connected: %4)")
        .arg(id, deviceName, ::toString(connectionType),
            isConnected ? QStringLiteral("true") : QStringLiteral("false"));
}
