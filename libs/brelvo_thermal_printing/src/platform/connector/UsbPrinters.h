#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// USB printers (interface class 7) through libusb, named by their product
// string. Blocking calls: run them off the user-interface thread.
namespace UsbPrinters {

struct OpenPrinter;

QStringList names();
// Opens the printer of that name and claims its printer interface;
// nothing when no such printer can be opened. Released when the last
// holder lets go.
std::shared_ptr<OpenPrinter> open(const QString& name);
// Sends the bytes; false when the printer refused them or cancel() was
// called, after which no further byte goes out.
bool write(OpenPrinter& printer, const QByteArray& bytes);
// Safe from any thread while write() runs.
void cancel(OpenPrinter& printer);

} // namespace UsbPrinters
