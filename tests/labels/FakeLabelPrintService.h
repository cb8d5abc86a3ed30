#pragma once

#include "AsyncWaits.h"
#include "CupsLabelPrintService.h"
#include "LabelPrintService.h"

#include <memory>
#include <stdexcept>

// A print service under the test's control: answers from fields, records
// every job and dialog, and draws pages with Qt Pdf, each draw waiting for
// the test to release it when holdDraws is set.
class FakeLabelPrintService : public labelprint::LabelPrintService {
public:
    struct Job {
        QString printerId;
        QString jobName;
        QPageLayout pageFormat;
        bool useDriverPaper = false;
        QByteArray pdf;
    };

    bool direct = true;
    bool rasterises = true;
    bool accepts = true;
    bool dialogAccepted = true;
    QString failure; // set: every call throws it
    QList<labelprint::InstalledPrinter> installed;
    QList<Job> jobs;
    QList<Job> dialogs;
    int draws = 0;
    bool holdDraws = false;
    QList<std::shared_ptr<Settle<bool>>> heldDraws;

    QCoro::Task<bool> canPrintDirect() override
    {
        failIfAsked();
        co_return direct;
    }
    bool canRasterise() const override { return rasterises; }
    QCoro::Task<QList<labelprint::InstalledPrinter>> printers() override
    {
        failIfAsked();
        // co_return of a member would move it away.
        const QList<labelprint::InstalledPrinter> listed = installed;
        co_return listed;
    }
    QCoro::Task<bool> printWithDialog(
        QByteArray pdf, QString jobName, QPageLayout pageFormat) override
    {
        failIfAsked();
        dialogs << Job { {}, jobName, pageFormat, false, pdf };
        co_return dialogAccepted;
    }
    QCoro::Task<bool> printDirect(labelprint::InstalledPrinter printer, QByteArray pdf,
        QString jobName, QPageLayout pageFormat, bool useDriverPaper) override
    {
        failIfAsked();
        jobs << Job { printer.id, jobName, pageFormat, useDriverPaper, pdf };
        co_return accepts;
    }
    QCoro::Task<QList<QImage>> rasterise(QByteArray pdf) override
    {
        ++draws;
        if (holdDraws) {
            auto gate = std::make_shared<Settle<bool>>();
            heldDraws << gate;
            co_await *gate;
        }
        failIfAsked();
        labelprint::CupsLabelPrintService pages;
        auto drawing = pages.rasterise(pdf);
        co_return co_await std::move(drawing);
    }
    // Lets the held draw number index (from 0) finish.
    void release(int index) { heldDraws.at(index)->set(true); }

private:
    void failIfAsked() const
    {
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
    }
};
