/*
 * Describes a LoopbackPrinter as a saved ThermalPrinter; address and port are copied at the call,
 * so the device needs its port by then.
 */
#pragma once

#include "LoopbackPrinter.h"
#include "ThermalPrinter.h"

#include <optional>

// The saved record of a network printer that is the loopback printer.
inline ThermalPrinter loopbackPrinter(const QString& id, const LoopbackPrinter& device,
    PrinterPurpose purpose = PrinterPurpose::receipt,
    std::optional<QString> kitchen = std::nullopt)
{
    // Every record made here is a default one, whatever its purpose.
    return ThermalPrinter { .id = id,
        .deviceName = id + QStringLiteral(" printer"),
        .address = device.address(),
        .connectionType = PrinterConnectionType::network,
        .port = QString::number(device.port()),
        .purpose = purpose,
        .isDefault = true,
        .kitchenName = kitchen };
}
