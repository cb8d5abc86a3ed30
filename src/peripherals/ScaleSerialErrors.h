#pragma once

#include <QSerialPort>
#include <QString>

// The scale's serial failures as its texts speak of them: by the Windows
// error code each is written for.
namespace ScaleSerialErrors {
int code(QSerialPort::SerialPortError error);
// Why a port would not open, for the error dialog.
QString openFailureReason(int code);
// The whole dialog text of a port that opened but took no settings.
QString configureFailureText(int code, const QString& port, int baud);
} // namespace ScaleSerialErrors
