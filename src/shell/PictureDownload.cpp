#include "PictureDownload.h"

PictureDownload::PictureDownload(QObject* parent)
    : QObject(parent)
{
    // Queued: the reports come from the engine's reader threads.
    connect(&hub(), &PictureDownload::reported, this, &PictureDownload::onReported, Qt::QueuedConnection);
}

PictureDownload::PictureDownload(Hub)
    : QObject(nullptr)
{
}

PictureDownload& PictureDownload::hub()
{
    // Made on the GUI thread by prepare(), kept for the process.
    static PictureDownload* const shared = new PictureDownload(Hub {});
    return *shared;
}

void PictureDownload::prepare() { hub(); }

void PictureDownload::report(const QString& address, qint64 received, qint64 total)
{
    emit hub().reported(address, received, total);
}

void PictureDownload::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    if (m_progress != 0) {
        m_progress = 0;
        emit progressChanged();
    }
}

void PictureDownload::onReported(const QString& address, qint64 received, qint64 total)
{
    if (address != m_address.trimmed())
        return;
    const qreal progress = total > 0 ? qBound(0.0, qreal(received) / qreal(total), 1.0) : 0.0;
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
}
