/*
 * Sorts the installed print queues and sends raw bytes to one of them, with every spooler call
 * going through the PrinterQueue reference given at construction. Listing enumerates the queues,
 * drops those whose name, port or driver looks virtual and flags the rest as thermal or not by
 * matching words. Printing walks a fixed sequence of open, start document, start page, write, end
 * page, end document and close, and each early exit closes the handle it opened. Standard
 * exceptions are caught in the listing, access and printing methods, so callers see a shorter list
 * or false instead.
 */
#include "WindowsPrinterHelper.h"

#include <QDebug>

#include <exception>

namespace {
const QString kTag = QStringLiteral("WindowsPrinterHelper: ");

void helperLog(const QString& line)
{
    // Without noquote, QDebug would put quotes around the string and escape the line break that
    // starts each printer heading.
    qInfo().noquote() << line;
}

// Plain case-sensitive substring search, so a word also matches inside a longer one: "pdf" is
// found in "pdfwriter". Callers lower-case the text first.
bool containsAny(const QString& text, const QStringList& words)
{
    for (const QString& word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

const QStringList& virtualWords()
{
    // Entries must stay lower case, since they are compared with lower-cased text; a capital
    // letter here would never match.
    static const QStringList words { QStringLiteral("onenote"),
        QStringLiteral("microsoft print to pdf"), QStringLiteral("microsoft xps"),
        QStringLiteral("pdf"), QStringLiteral("xps"), QStringLiteral("fax"),
        QStringLiteral("send to onenote"), QStringLiteral("snagit"), QStringLiteral("adobe pdf"),
        QStringLiteral("foxit"), QStringLiteral("cute"), QStringLiteral("nitro"),
        QStringLiteral("print to file") };
    return words;
}
}

QString WindowsPrinterInfo::toString() const
{
    // Passing all four strings to one arg() call replaces the markers in a single pass, so a
    // printer name containing "%2" is not itself expanded.
    return QStringLiteral("WindowsPrinterInfo(name: %1, port: %2, driver: %3, thermal: %4)")
        .arg(name, port, driver, thermal ? QStringLiteral("true") : QStringLiteral("false"));
}

WindowsPrinterHelper::WindowsPrinterHelper(PrinterQueue& queue)
    : m_queue(queue)
{
}

bool WindowsPrinterHelper::_isVirtualPrinter(
    const QString& name, const QString& port, const QString& driver)
{
    static const QStringList virtualPorts { QStringLiteral("portprompt:"), QStringLiteral("nul:"),
        QStringLiteral("file:"), QStringLiteral("microsoft shared fax") };
    return containsAny(name.toLower(), virtualWords()) || containsAny(port.toLower(), virtualPorts)
        || containsAny(driver.toLower(), virtualWords());
}

bool WindowsPrinterHelper::_isThermalPrinter(const QString& driver, const QString& port)
{
    static const QStringList thermalDrivers { QStringLiteral("epson"), QStringLiteral("tm-"),
        QStringLiteral("star"), QStringLiteral("tsp"), QStringLiteral("thermal"),
        QStringLiteral("receipt"), QStringLiteral("pos"), QStringLiteral("esc/pos"),
        QStringLiteral("escpos"), QStringLiteral("tmu"), QStringLiteral("tmt") };
    // A port alone can decide: "COM3:" becomes "com3:" and counts as thermal whatever the driver.
    // "com" and "esdprt" must start the port, while "usb" may stand anywhere in it.
    const QString p = port.toLower();
    return containsAny(driver.toLower(), thermalDrivers) || p.contains(u"usb")
        || p.startsWith(u"esdprt") || p.startsWith(u"com");
}

QList<WindowsPrinterInfo> WindowsPrinterHelper::getInstalledPrinters()
{
    QList<WindowsPrinterInfo> printers;
    try {
        helperLog(kTag + QStringLiteral("Enumerating local printers..."));
        // No value means the enumeration failed, an empty list that it found nothing. The caller
        // gets an empty list for both; only the log tells them apart.
        const std::optional<QList<PrinterQueue::Entry>> entries = m_queue.enumerate();
        if (!entries) {
            helperLog(kTag + QStringLiteral("EnumPrinters failed"));
            return printers;
        }
        if (entries->isEmpty()) {
            helperLog(kTag + QStringLiteral("No printers found or error occurred"));
            return printers;
        }
        helperLog(kTag + QStringLiteral("Found %1 printer(s)").arg(entries->size()));
        for (qsizetype i = 0; i < entries->size(); ++i) {
            const PrinterQueue::Entry& entry = entries->at(i);
            helperLog(QStringLiteral("\n--- Printer %1 ---").arg(i));
            helperLog(kTag + QStringLiteral("Printer: ") + entry.name);
            helperLog(QStringLiteral("  Port: ") + entry.port);
            helperLog(QStringLiteral("  Driver: ") + entry.driver);
            // Tested before the thermal check, so a queue matching both, such as a "Receipt PDF"
            // on USB001, is left out.
            if (_isVirtualPrinter(entry.name, entry.port, entry.driver)) {
                helperLog(QStringLiteral("  Skipping virtual printer"));
                continue;
            }
            const bool thermal = _isThermalPrinter(entry.driver, entry.port);
            helperLog(QStringLiteral("  Is Thermal: ")
                + (thermal ? QStringLiteral("true") : QStringLiteral("false")));
            helperLog(QStringLiteral("  Adding to list"));
            // Printers that are not thermal are listed too; the flag leaves the choice to the
            // caller.
            printers.append({ entry.name, entry.port, entry.driver, thermal });
        }
    } catch (const std::exception& e) {
        helperLog(
            kTag + QStringLiteral("Error enumerating printers: ") + QString::fromUtf8(e.what()));
        helperLog(QStringLiteral("Stack trace: (not available)"));
    }
    return printers;
}

bool WindowsPrinterHelper::testPrinterAccess(const QString& queueName)
{
    try {
        // Opening and closing without starting a document tests access and prints nothing.
        const PrinterQueue::Handle handle = m_queue.open(queueName);
        if (!handle)
            return false;
        m_queue.close(handle);
        return true;
    } catch (const std::exception& e) {
        helperLog(
            kTag + QStringLiteral("Error testing printer access: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool WindowsPrinterHelper::printRawBytes(
    const QString& queueName, const QByteArray& bytes, QString* refusal)
{
    // Declared outside the try block so the catch can tell whether a handle was opened; zero means
    // there is nothing to close.
    PrinterQueue::Handle handle = 0;
    try {
        handle = m_queue.open(queueName);
        if (!handle) {
            helperLog(kTag + QStringLiteral("Failed to open printer: ") + queueName);
            return false;
        }
        helperLog(kTag + QStringLiteral("Printer opened successfully"));
        if (!m_queue.startRawDocument(handle, documentName)) {
            helperLog(kTag + QStringLiteral("Failed to start document"));
            m_queue.close(handle);
            return false;
        }
        helperLog(kTag + QStringLiteral("Document started"));
        if (!m_queue.startPage(handle)) {
            helperLog(kTag + QStringLiteral("Failed to start page"));
            // The document has already started here, so it is ended before the handle is closed.
            m_queue.endDocument(handle);
            m_queue.close(handle);
            return false;
        }
        helperLog(kTag + QStringLiteral("Page started"));
        // A negative result marks a failed write. The page and document are still ended in order,
        // and the value is kept for the outcome.
        const qint64 written = m_queue.write(handle, bytes);
        if (written >= 0)
            helperLog(kTag + QStringLiteral("Successfully wrote %1 bytes").arg(written));
        else
            helperLog(kTag + QStringLiteral("Failed to write data"));
        m_queue.endPage(handle);
        helperLog(kTag + QStringLiteral("Page ended"));
        // A queue may still refuse the document when it ends.
        const bool accepted = m_queue.endDocument(handle);
        helperLog(kTag + QStringLiteral("Document ended"));
        // Read while the handle is still open. The caller's string is written only when there are
        // words, so it keeps its earlier content otherwise.
        const QString words = m_queue.refusal(handle);
        if (!words.isEmpty()) {
            helperLog(kTag + QStringLiteral("Document refused: ") + words);
            if (refusal)
                *refusal = words;
        }
        // Both must hold: 512 bytes written still gives false when endDocument reports a refusal.
        const bool outcome = written >= 0 && accepted;
        m_queue.close(handle);
        helperLog(kTag + QStringLiteral("Printer closed"));
        return outcome;
    } catch (const std::exception& e) {
        if (handle) {
            m_queue.close(handle);
            helperLog(kTag + QStringLiteral("Printer closed"));
        }
        helperLog(kTag + QStringLiteral("Error printing: ") + QString::fromUtf8(e.what()));
        helperLog(QStringLiteral("Stack trace: (not available)"));
        return false;
    }
}
