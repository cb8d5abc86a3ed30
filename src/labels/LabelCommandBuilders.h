#pragma once

#include "LabelData.h"
#include "LabelLanguage.h"
#include "LabelMedia.h"
#include "RollFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace labelprint {

// Label jobs in the label printer's own language, and the short feed jobs
// that move the roll to the next label. Jobs are Latin-1 text with CR LF
// after every line; the labels go in rows of the roll format's columns,
// each row a complete section with its own header and print command.
class LabelCommandBuilders {
public:
    LabelCommandBuilders() = delete;

    // ZPL, EPL or CPCL for those languages; TSPL for every other one.
    static QByteArray forLanguage(LabelLanguage language, std::optional<int> darkness, int dpi,
        const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
        const QString& templateId, int copies = 1);

    // Copies below 1 print once; darkness is kept within 0 to 15, and none
    // leaves the printer's own setting.
    static QByteArray tspl(int copies, std::optional<int> darkness, int dpi,
        const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
        const QString& templateId);
    static QByteArray epl(int copies, std::optional<int> darkness, int dpi,
        const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
        const QString& templateId);
    static QByteArray zpl(int copies, std::optional<int> darkness, int dpi,
        const RollFormat& format, const QList<LabelData>& labels, LabelMedia media,
        const QString& templateId);
    // CPCL has no darkness of its own in these jobs.
    static QByteArray cpcl(int copies, int dpi, const RollFormat& format,
        const QList<LabelData>& labels, LabelMedia media, const QString& templateId);

    // The feed job of a language: ZPL, EPL or CPCL, else TSPL.
    static QByteArray alignFor(
        LabelLanguage language, int dpi, const RollFormat& format, LabelMedia media);
    static QByteArray tsplAlign(const RollFormat& format, LabelMedia media);
    static QByteArray eplAlign(int dpi, const RollFormat& format, LabelMedia media);
    static QByteArray zplAlign(int dpi, const RollFormat& format, LabelMedia media);
    static QByteArray cpclAlign(int dpi, const RollFormat& format, LabelMedia media);
};

} // namespace labelprint
