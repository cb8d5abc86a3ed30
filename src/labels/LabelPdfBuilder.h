#pragma once

#include "LabelData.h"
#include "RollFormat.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <optional>

namespace labelprint {

// Product labels as a PDF whose pages are rows of labels across the roll,
// at the roll's real size: what the driver prints and what the previews
// show.
class LabelPdfBuilder {
public:
    LabelPdfBuilder() = delete;

    static constexpr double pointsPerMm = 72.0 / 25.4;

    // The roll width (labels across and the gaps between them) by the
    // label height, without margins.
    static QPageLayout pageFormatFor(const RollFormat& rollFormat);
    // The same size in millimetres.
    static QSizeF pageSizeMm(const RollFormat& rollFormat);

    // One page per roll row; no page for no labels.
    static QCoro::Task<QByteArray> build(
        RollFormat rollFormat, QList<LabelData> labels, QString templateId);
    static QByteArray buildNow(
        const RollFormat& rollFormat, const QList<LabelData>& labels, const QString& templateId);

    // Business and branch name as header lines for a label of this height:
    // two lines from 40 mm, one joined by " - " from 22 mm, else the
    // business name alone.
    static QStringList headerLines(const std::optional<QString>& businessName,
        const std::optional<QString>& branchName, double labelHeightMm);

    // The text size factor of a label: 1 at 50 x 25 mm, never above 1 nor
    // below 0.8.
    static double _scaleFor(double labelWidthMm, double labelHeightMm);
    // The barcode printed: the barcode (even when empty), else the PLU
    // code, in printable ASCII only; none when nothing is left.
    static std::optional<QString> _code(const LabelData& data);
    // Body and barcode shares of the label height.
    static QPair<int, int> _bandWeights(const QString& templateId);
};

} // namespace labelprint
