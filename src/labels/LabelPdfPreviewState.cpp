/*
 * Turns edits to a label, roll format or template into a PNG picture of one printed row. The input
 * setters store their value and call changed(), which compares a text signature of the inputs with
 * the last one scheduled and, if they differ, restarts the debounce timer; its timeout runs
 * _render(). That builds the PDF, waits for the rasterised page in a coroutine and stores the
 * result. Nothing is drawn until start() has been called. m_generation ties a finished draw to the
 * latest request.
 */
#include "LabelPdfPreviewState.h"

#include "LabelDriverPrinter.h"
#include "LabelPdfBuilder.h"
#include "LabelPreviewValues.h"

#include <QBuffer>
#include <QDebug>
#include <QPointer>

#include <exception>

namespace {

// Stands for a missing value in the signature, so that a missing text and an empty one compare as
// different.
const QString kAbsent = QStringLiteral("\u2205");

QString part(const std::optional<QString>& text)
{
    return text ? *text : kAbsent;
}

QString part(const std::optional<double>& number)
{
    return number ? QString::number(*number) : kAbsent;
}

} // namespace

namespace labelprint {

LabelPdfPreviewState::LabelPdfPreviewState(QObject* parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &ClockTimer::timeout, this, &LabelPdfPreviewState::_render);
}

LabelPdfPreviewState::~LabelPdfPreviewState()
{
    m_debounce.stop();
}

QVariantMap LabelPdfPreviewState::labelData() const
{
    return LabelPreviewValues::mapOf(m_data);
}

void LabelPdfPreviewState::setLabelData(const QVariantMap& map)
{
    m_data = LabelPreviewValues::labelDataOf(map);
    changed();
}

QVariantMap LabelPdfPreviewState::rollFormatMap() const
{
    return LabelPreviewValues::mapOf(m_format);
}

void LabelPdfPreviewState::setRollFormatMap(const QVariantMap& map)
{
    const RollFormat format = LabelPreviewValues::rollFormatOf(map);
    const bool summaryChanged = format.summary() != m_format.summary();
    m_format = format;
    if (summaryChanged)
        emit captionChanged();
    changed();
}

void LabelPdfPreviewState::setTemplateId(const QString& id)
{
    m_templateId = id;
    changed();
}

// Changes the caption only: the flag is not part of the signature, so no redraw follows.
void LabelPdfPreviewState::setIsGuide(bool guide)
{
    if (guide == m_isGuide)
        return;
    m_isGuide = guide;
    emit isGuideChanged();
    emit captionChanged();
}

void LabelPdfPreviewState::setInputs(
    const LabelData& data, const RollFormat& format, const QString& templateId)
{
    const bool summaryChanged = format.summary() != m_format.summary();
    m_data = data;
    m_format = format;
    m_templateId = templateId;
    if (summaryChanged)
        emit captionChanged();
    changed();
}

QString LabelPdfPreviewState::caption() const
{
    return m_isGuide ? QStringLiteral("Guide for ") + m_format.summary()
            + QStringLiteral(". The printer draws its own simpler text layout.")
                     : QStringLiteral("What will print: ") + m_format.summary()
            + QStringLiteral(". Shows one roll row.");
}

// Row gap, shift, packaging date, logo path and additional notes are left out, so changing just
// those emits inputsChanged but draws nothing new.
QString LabelPdfPreviewState::_signature(
    const LabelData& d, const RollFormat& f, const QString& templateId)
{
    const QStringList parts { templateId, QString::number(f.labelWidthMm),
        QString::number(f.labelHeightMm), QString::number(f.columns), QString::number(f.gapMm),
        d.productName, part(d.price), part(d.pluCode), part(d.barcode), part(d.netWeight),
        part(d.weightUnit), d.expiryDate ? d.expiryDate->toString(Qt::ISODateWithMs) : kAbsent,
        d.expiryMonthYearOnly ? QStringLiteral("true") : QStringLiteral("false"),
        part(d.batchNumber), part(d.fssaiLicense), part(d.ingredients),
        d.allergens ? d.allergens->join(QLatin1Char(',')) : kAbsent, part(d.storageInstructions),
        part(d.manufacturerName), part(d.branchName), part(d.manufacturerAddress) };
    return parts.join(QLatin1Char('|'));
}

void LabelPdfPreviewState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_drawnSignature = _signature(m_data, m_format, m_templateId);
    _schedule(true);
}

void LabelPdfPreviewState::changed()
{
    emit inputsChanged();
    if (!m_started)
        return;
    const QString signature = _signature(m_data, m_format, m_templateId);
    if (signature == m_drawnSignature)
        return;
    // Holds what was last scheduled, not what was last finished: going from A to B and back to A
    // within the delay restarts the timer and draws A once.
    m_drawnSignature = signature;
    _schedule(false);
}

void LabelPdfPreviewState::_schedule(bool immediate)
{
    // Stopping first gives a further change the full delay again, and keeps an immediate draw from
    // being followed by a pending one.
    m_debounce.stop();
    if (immediate)
        _render();
    else
        m_debounce.start();
}

void LabelPdfPreviewState::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

void LabelPdfPreviewState::setFailed(bool failed)
{
    if (failed != m_failed) {
        m_failed = failed;
        emit failedChanged();
    }
}

void LabelPdfPreviewState::_render()
{
    // Raised even when the service cannot rasterise, which makes draws still under way outdated.
    const int generation = ++m_generation;
    setBusy(true);
    LabelPrintService& service = LabelDriverPrinter::printService();
    if (!service.canRasterise()) {
        setFailed(true);
        setBusy(false);
        return;
    }
    QList<LabelData> labels;
    // One copy per column fills exactly one roll row: 3 columns give 3 labels on one page, and 0
    // columns still give 1.
    for (int i = 0; i < std::max(m_format.columns, 1); ++i)
        labels << m_data;
    const RollFormat format = m_format;
    const QString templateId = m_templateId;
    QPointer<LabelPdfPreviewState> self(this);
    // Passed as parameters, not captures: a coroutine keeps its parameters in its own frame, while
    // captures would be gone with the temporary lambda once the call returns.
    [](QPointer<LabelPdfPreviewState> self, LabelPrintService& service, RollFormat format,
        QList<LabelData> labels, QString templateId, int generation) -> QCoro::Task<> {
        const auto current = [&] { return self && self->m_generation == generation; };
        try {
            const QByteArray pdf = LabelPdfBuilder::buildNow(format, labels, templateId);
            auto drawing = service.rasterise(pdf);
            const QList<QImage> pages = co_await std::move(drawing);
            // The object may be gone or a newer draw begun while waiting; the newer one then owns
            // the busy and failed flags.
            if (!current())
                co_return;
            // Having no usable page clears the old picture too, whereas the other two failure
            // paths leave it in place.
            if (pages.isEmpty() || pages.first().isNull()) {
                self->m_png.clear();
                self->m_picture.clear();
                emit self->pictureChanged();
                self->setFailed(true);
                self->setBusy(false);
                co_return;
            }
            QBuffer buffer(&self->m_png);
            self->m_png.clear();
            buffer.open(QIODevice::WriteOnly);
            pages.first().save(&buffer, "PNG");
            self->m_picture = QStringLiteral("data:image/png;base64,")
                + QString::fromLatin1(self->m_png.toBase64());
            emit self->pictureChanged();
            self->setFailed(false);
            self->setBusy(false);
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("LabelPdfPreview: could not draw preview: ")
                    + QString::fromUtf8(e.what());
            // A failed draw is logged in any case, but touches the flags only while it is the
            // newest and the object lives.
            if (current()) {
                self->setFailed(true);
                self->setBusy(false);
            }
        }
    }(self, service, format, labels, templateId, generation);
}

} // namespace labelprint
