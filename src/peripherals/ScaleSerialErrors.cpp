/*
 * Translates serial port errors into Windows-style error numbers and turns such numbers into the
 * text a user reads. code() maps the Qt error to a number, and the two text functions switch on
 * that number, so a number changed in one place must be changed in the others too. Nothing here
 * keeps state, and a number without its own text still gives a message that shows it.
 */
#include "ScaleSerialErrors.h"

namespace ScaleSerialErrors {

// The numbers decide which wording is chosen later: PermissionError becomes 5, for which both text
// functions have an entry, while NotOpenError becomes 6, which they show as a bare number.
int code(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError: return 0;
    case QSerialPort::DeviceNotFoundError: return 2;
    case QSerialPort::PermissionError: return 5;
    case QSerialPort::OpenError: return 32;
    case QSerialPort::NotOpenError: return 6;
    case QSerialPort::UnsupportedOperationError: return 87;
    case QSerialPort::TimeoutError: return 995;
    case QSerialPort::ResourceError: return 22;
    // Read, write and unknown errors, and whatever Qt may add, land here as 31, which
    // configureFailureText explains as a busy or failing device.
    default: return 31;
    }
}

QString openFailureReason(int code)
{
    switch (code) {
    case 2: return QStringLiteral("Port not found");
    case 5: return QStringLiteral("Access denied (port may be in use by another application)");
    case 32: return QStringLiteral("Port is being used by another process");
    default: return QStringLiteral("Error code ") + QString::number(code);
    }
}

// Picks a reason and a list of tips by code, then joins them around the port and baud rate. The
// line "Data: 8, Parity: None, Stop: 1" is fixed text and isn't read from the port, so it must be
// kept in step with the settings really applied.
QString configureFailureText(int code, const QString& port, int baud)
{
    QString reason;
    QString tips;
    switch (code) {
    case 0:
        reason = QStringLiteral("Unknown error (0) - Port may be in bad state");
        tips = QStringLiteral("• Close and reopen the app\n• Unplug and replug the USB cable\n• Try a different COM port\n• Restart your computer");
        break;
    case 1:
        reason = QStringLiteral("Incorrect function (1) - Port may not support these settings");
        tips = QStringLiteral("• Verify this is the correct COM port\n• Try a different baud rate\n• Check if scale is in RS232 mode (not USB-HID)");
        break;
    case 5:
        reason = QStringLiteral("Access denied (5) - Port in use or permission issue");
        tips = QStringLiteral("• Close other apps using the port\n• Run app as administrator\n• Check port isn't open in Device Manager");
        break;
    case 31:
        reason = QStringLiteral("Device not functioning (31) - Port is busy or hardware issue");
        tips = QStringLiteral("• Close other apps using this COM port (Device Manager, serial monitors, etc.)\n"
                              "• Unplug USB cable, wait 5 seconds, replug\n• Check Device Manager for port status (yellow warning?)\n"
                              "• Try a different USB port\n• Update USB-to-Serial drivers if applicable");
        break;
    case 87:
        reason = QStringLiteral("Invalid parameter (87) - Incorrect baud rate or settings");
        tips = QStringLiteral("• Try different baud rates: 9600, 2400, 4800, 19200\n• Check scale manual for correct settings\n• Ensure scale is powered on");
        break;
    // Tips stay empty here: code 22 gives "Error code: 22", and the message ends after the
    // settings block.
    default:
        reason = QStringLiteral("Error code: ") + QString::number(code);
    }
    return QStringLiteral("Failed to configure COM port.\n\n") + reason + QStringLiteral("\n\nCurrent settings:\n• Port: ") + port
        + QStringLiteral("\n• Baud Rate: ") + QString::number(baud) + QStringLiteral("\n• Data: 8, Parity: None, Stop: 1\n\n") + tips;
}

} // namespace ScaleSerialErrors
