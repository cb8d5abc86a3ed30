#include "CommonViews.h"

bool CommonViews::permissionError(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("http 403"))
        || lower.contains(QLatin1String("permission denied"))
        || lower.contains(QLatin1String("access denied"));
}

QString CommonViews::spiceLevelName(int level)
{
    switch (clampSpiceLevel(level)) {
    case 1:
        return QStringLiteral("Mild");
    case 2:
        return QStringLiteral("Medium");
    case 3:
        return QStringLiteral("Hot");
    case 4:
        return QStringLiteral("Very hot");
    case 5:
        return QStringLiteral("Extra hot");
    default:
        return {};
    }
}

QString CommonViews::spiceTooltip(int level)
{
    const int l = clampSpiceLevel(level);
    return QStringLiteral("Spice level %1 of 5 \u2014 %2").arg(l).arg(spiceLevelName(l));
}

QString CommonViews::spiceAccessibleName(int level)
{
    const int l = clampSpiceLevel(level);
    return QStringLiteral("Spice level %1 of 5, %2").arg(l).arg(spiceLevelName(l));
}
