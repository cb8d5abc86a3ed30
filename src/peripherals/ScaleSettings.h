/*
 * Holds the scale's options in memory with their starting values, next to the key names they are
 * stored under and the baud rates on offer.
 */
#pragma once

#include <QList>
#include <QString>

// The scale's options as the device stores them.
struct ScaleSettings {
    static inline const QString savedPortKey = QStringLiteral("scale_device_name");
    static inline const QString savedProductKey = QStringLiteral("scale_device_product");
    static inline const QString baudRateKey = QStringLiteral("scale_baud_rate");
    static inline const QString autoConnectKey = QStringLiteral("scale_auto_connect");
    static inline const QString outputsInKgKey = QStringLiteral("scale_outputs_in_kg");
    static inline const QString continuousModeKey = QStringLiteral("scale_continuous_mode");
    static constexpr int defaultBaudRate = 9600;
    // The order is deliberate data, not sorted: 9600 comes first and equals defaultBaudRate, so a
    // new default must also be present here.
    static QList<int> baudRateChoices() { return { 9600, 2400, 4800, 19200, 1200, 38400, 57600 }; }

    int baudRate = defaultBaudRate;
    bool autoConnect = false;
    bool outputsInKg = true;
    bool continuousMode = false;
};
