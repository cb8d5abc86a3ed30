#pragma once

#include "LoopbackPrinter.h"
#include "TerminalHarness.h"

// "Add Printer" on the Printer Settings screen, a network printer typed in
// by hand, and the form closed on its new card.
inline bool addNetworkPrinter(
    TerminalHarness& t, const QString& opener, const QString& name, const LoopbackPrinter& printer)
{
    if (!t.click(opener) || !t.waitForText(QStringLiteral("Add New Printer"))
        || !t.click(QStringLiteral("connectionType")) || !t.click(QStringLiteral("Network Printer"))
        || !t.waitFor([&] { return !t.showsText(QStringLiteral("USB Printer")); },
            QStringLiteral("the connection list to close"))
        || !t.typeInto(QStringLiteral("printerIp"), printer.address())
        || !t.click(QStringLiteral("printerPort")))
        return false;
    t.press(Qt::Key_A, Qt::ControlModifier);
    t.type(QString::number(printer.port()));
    return t.typeInto(QStringLiteral("printerName"), name)
        && t.click(QStringLiteral("addManualPrinter"))
        && t.waitFor([&] { return !t.showsText(QStringLiteral("Add New Printer")); },
            QStringLiteral("the form to close"))
        && t.waitForItem(QStringLiteral("printerCard:") + name);
}
