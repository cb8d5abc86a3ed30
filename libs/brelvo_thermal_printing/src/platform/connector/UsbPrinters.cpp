#include "UsbPrinters.h"

#include <libusb.h>

#include <atomic>
#include <functional>

namespace UsbPrinters {

struct OpenPrinter {
    libusb_context* context = nullptr;
    libusb_device_handle* handle = nullptr;
    int interfaceNumber = -1;
    unsigned char endpoint = 0;
    std::atomic<bool> cancelled = false;

    ~OpenPrinter()
    {
        if (handle) {
            if (interfaceNumber >= 0)
                libusb_release_interface(handle, interfaceNumber);
            libusb_close(handle);
        }
        if (context)
            libusb_exit(context);
    }
};

namespace {

    struct PrinterInterface {
        int number = -1;
        unsigned char bulkOut = 0;
    };

    PrinterInterface printerInterface(libusb_device* device)
    {
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS)
            return {};
        PrinterInterface found;
        for (int i = 0; i < config->bNumInterfaces && found.number < 0; ++i) {
            for (int a = 0; a < config->interface[i].num_altsetting && found.number < 0; ++a) {
                const libusb_interface_descriptor& alt = config->interface[i].altsetting[a];
                if (alt.bInterfaceClass != LIBUSB_CLASS_PRINTER)
                    continue;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                    if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT
                        && (ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK)
                            == LIBUSB_TRANSFER_TYPE_BULK) {
                        found = { alt.bInterfaceNumber, ep.bEndpointAddress };
                        break;
                    }
                }
            }
        }
        libusb_free_config_descriptor(config);
        return found;
    }

    QString nameOf(libusb_device* device, libusb_device_handle* handle)
    {
        libusb_device_descriptor descriptor {};
        libusb_get_device_descriptor(device, &descriptor);
        unsigned char text[256] = {};
        if (handle && descriptor.iProduct
            && libusb_get_string_descriptor_ascii(handle, descriptor.iProduct, text, sizeof text)
                > 0)
            return QString::fromLatin1(reinterpret_cast<const char*>(text)).trimmed();
        return QStringLiteral("USB Printer %1:%2")
            .arg(descriptor.idVendor, 4, 16, QLatin1Char('0'))
            .arg(descriptor.idProduct, 4, 16, QLatin1Char('0'));
    }

    // Calls visit with each printer-class device, opened when permitted, until
    // it answers true.
    void forEachPrinter(libusb_context* context,
        const std::function<bool(libusb_device*, libusb_device_handle*, const PrinterInterface&)>&
            visit)
    {
        libusb_device** devices = nullptr;
        const ssize_t count = libusb_get_device_list(context, &devices);
        for (ssize_t i = 0; i < count; ++i) {
            const PrinterInterface found = printerInterface(devices[i]);
            if (found.number < 0)
                continue;
            libusb_device_handle* handle = nullptr;
            if (libusb_open(devices[i], &handle) != LIBUSB_SUCCESS)
                handle = nullptr;
            const bool done = visit(devices[i], handle, found);
            if (!done && handle)
                libusb_close(handle);
            if (done)
                break;
        }
        if (count >= 0)
            libusb_free_device_list(devices, 1);
    }

} // namespace

QStringList names()
{
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS)
        return {};
    QStringList found;
    forEachPrinter(
        context, [&](libusb_device* device, libusb_device_handle* handle, const PrinterInterface&) {
            found << nameOf(device, handle);
            return false;
        });
    libusb_exit(context);
    return found;
}

std::shared_ptr<OpenPrinter> open(const QString& name)
{
    auto printer = std::make_shared<OpenPrinter>();
    if (libusb_init(&printer->context) != LIBUSB_SUCCESS) {
        printer->context = nullptr;
        return nullptr;
    }
    forEachPrinter(printer->context,
        [&](libusb_device* device, libusb_device_handle* handle, const PrinterInterface& found) {
            if (!handle || nameOf(device, handle) != name)
                return false;
            printer->handle = handle;
            libusb_set_auto_detach_kernel_driver(handle, 1);
            if (libusb_claim_interface(handle, found.number) == LIBUSB_SUCCESS) {
                printer->interfaceNumber = found.number;
                printer->endpoint = found.bulkOut;
            }
            return true;
        });
    if (printer->interfaceNumber < 0)
        return nullptr;
    return printer;
}

bool write(OpenPrinter& printer, const QByteArray& bytes)
{
    // Short transfers, so a cancel takes effect within one of them.
    constexpr unsigned int transferTimeoutMs = 250;
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (printer.cancelled)
            return false;
        int transferred = 0;
        const int rc = libusb_bulk_transfer(printer.handle, printer.endpoint,
            reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData() + sent)),
            int(bytes.size() - sent), &transferred, transferTimeoutMs);
        sent += transferred;
        if (rc != LIBUSB_SUCCESS && rc != LIBUSB_ERROR_TIMEOUT)
            return false;
    }
    return true;
}

void cancel(OpenPrinter& printer)
{
    printer.cancelled = true;
}

} // namespace UsbPrinters
