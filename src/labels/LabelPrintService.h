#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>

namespace labelprint {

// An installed printer as the print service lists it; two may share a
// name, the id tells them apart.
struct InstalledPrinter {
    QString name;
    QString id;
    bool operator==(const InstalledPrinter&) const = default;
};

// What the driver route needs of the operating system's print service.
// Failures of the service itself are thrown as std::exception.
class LabelPrintService {
public:
    virtual ~LabelPrintService() = default;

    // Whether a document can go to a named printer without a dialog.
    virtual QCoro::Task<bool> canPrintDirect() = 0;
    virtual bool canRasterise() const = 0;
    // In the order the service lists them.
    virtual QCoro::Task<QList<InstalledPrinter>> printers() = 0;
    // The system's print dialog for the document; true when the user went
    // through with it.
    virtual QCoro::Task<bool> printWithDialog(
        QByteArray pdf, QString jobName, QPageLayout pageFormat)
        = 0;
    // True when the driver accepted the job. With useDriverPaper the
    // printer's own paper setting is kept instead of the page format.
    virtual QCoro::Task<bool> printDirect(InstalledPrinter printer, QByteArray pdf, QString jobName,
        QPageLayout pageFormat, bool useDriverPaper)
        = 0;
    // The document's pages as pictures.
    virtual QCoro::Task<QList<QImage>> rasterise(QByteArray pdf) = 0;
};

} // namespace labelprint
