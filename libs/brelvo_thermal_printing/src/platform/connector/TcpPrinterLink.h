#pragma once

#include "PrinterConnector.h"

#include <memory>

class QTcpSocket;

// The raw TCP link to a network printer, over a socket already connected
// to it. Its only form so far is the Linux one (platform/linux), which
// watches the kernel's send queue to tell a printed job from a reset.
namespace TcpPrinterLink {
// The link over the socket's connection, or none when it cannot be taken;
// the socket is closed either way.
std::unique_ptr<PrinterLink> take(QTcpSocket& connected);
} // namespace TcpPrinterLink
