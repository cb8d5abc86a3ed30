/*
 * Maps each kind of label stock to its texts through one table indexed by the enum value. Rows and
 * enum must stay in the same order, and a new kind also needs an entry in values() to be found by
 * id.
 */
#include "LabelMedia.h"

namespace {

struct MediaText {
    const char* name;
    const char* id;
    const char* displayName;
    const char* description;
};

// Indexed by LabelMedia::Value.
constexpr MediaText mediaTexts[] = {
    { "gap", "gap", "Labels with gaps",
        "Die-cut labels with a clear gap between them (most label rolls)" },
    { "blackMark", "blackmark", "Black mark", "Labels with a black mark printed on the back" },
    { "continuous", "continuous", "Continuous", "Plain paper with no gaps or marks" },
};

} // namespace

namespace labelprint {

QList<LabelMedia> LabelMedia::values()
{
    return { gap, blackMark, continuous };
}

LabelMedia LabelMedia::fromId(const std::optional<QString>& id)
{
    if (!id)
        return gap;
    for (const LabelMedia media : values()) {
        // No normalising here: "blackmark" matches, while "blackMark", the name used by toString,
        // falls back to gap stock.
        if (media.id() == *id)
            return media;
    }
    return gap;
}

QString LabelMedia::id() const
{
    return QLatin1String(mediaTexts[m_value].id);
}

QString LabelMedia::displayName() const
{
    return QLatin1String(mediaTexts[m_value].displayName);
}

QString LabelMedia::description() const
{
    return QLatin1String(mediaTexts[m_value].description);
}

QString LabelMedia::toString() const
{
    return QStringLiteral("LabelMedia.") + QLatin1String(mediaTexts[m_value].name);
}

} // namespace labelprint
