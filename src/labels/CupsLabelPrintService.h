#pragma once

#include "LabelPrintService.h"

#include <QStringList>

namespace labelprint {

// The print service over CUPS: destinations by name, a PDF job sized to
// the label (unless the driver's paper is kept), the Qt print dialog, and
// pages drawn by Qt Pdf. Scheduler calls run off the GUI thread and give
// up when the scheduler stays silent.
class CupsLabelPrintService : public LabelPrintService {
public:
    explicit CupsLabelPrintService(double stallSeconds = 10.0);

    QCoro::Task<bool> canPrintDirect() override;
    bool canRasterise() const override { return true; }
    QCoro::Task<QList<InstalledPrinter>> printers() override;
    QCoro::Task<bool> printWithDialog(
        QByteArray pdf, QString jobName, QPageLayout pageFormat) override;
    QCoro::Task<bool> printDirect(InstalledPrinter printer, QByteArray pdf, QString jobName,
        QPageLayout pageFormat, bool useDriverPaper) override;
    QCoro::Task<QList<QImage>> rasterise(QByteArray pdf) override;

    // The job options: the page size as a custom media unless the
    // driver's paper is kept ("media=Custom.76x51mm").
    static QList<QPair<QByteArray, QByteArray>> jobOptions(
        const QPageLayout& pageFormat, bool useDriverPaper);

private:
    double m_stallSeconds;
};

} // namespace labelprint
