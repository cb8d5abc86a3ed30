/*
 * Derives the texts and proportions of the label mock-up from its inputs on each read, with
 * nothing cached. An empty product name switches the name, ingredients and allergens to one
 * matching set of samples.
 */
#include "LabelPreviewFace.h"

#include "Clock.h"

namespace labelprint {

LabelPreviewFace::LabelPreviewFace(QObject* parent)
    : QObject(parent)
{
}

void LabelPreviewFace::setSizeId(const QString& id)
{
    if (id == m_sizeId)
        return;
    m_sizeId = id;
    emit changed();
}

double LabelPreviewFace::ratioFor(const QString& sizeId)
{
    if (sizeId == QLatin1String("3x2"))
        return 1.5;
    if (sizeId == QLatin1String("4x6"))
        return 0.67;
    return 2;
}

QStringList LabelPreviewFace::headerLines() const
{
    QStringList lines;
    if (!m_businessName.trimmed().isEmpty())
        lines << m_businessName.trimmed();
    if (!m_branchName.trimmed().isEmpty())
        lines << m_branchName.trimmed();
    return lines;
}

int LabelPreviewFace::firstHeaderSize() const
{
    // Uses the same blank test as headerLines(), so the size belongs to whichever name is its
    // first line.
    return m_businessName.trimmed().isEmpty() ? 9 : 11;
}

QString LabelPreviewFace::fullName() const
{
    return m_productName.isEmpty() ? QStringLiteral("MANGO PICKLE") : m_productName.toUpper();
}

QString LabelPreviewFace::fullIngredients() const
{
    // The product name decides, not the ingredients: a named product without ingredients gives an
    // empty text, not the sample.
    return m_productName.isEmpty() ? QStringLiteral("Raw Mango, Salt, Spices, Mustard Oil")
                                   : m_ingredients;
}

QString LabelPreviewFace::fullAllergens() const
{
    return m_productName.isEmpty() ? QStringLiteral("Mustard")
                                   : m_allergens.join(QStringLiteral(", "));
}

QString LabelPreviewFace::today() const
{
    const QDate date = Clock::instance().now().date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

} // namespace labelprint
