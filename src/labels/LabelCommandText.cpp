/*
 * Turns a label's fields into the text lines that the command layouts place. The template id picks
 * which lines appear, in what order and which of them are large, and each line is reduced to
 * printable ASCII on the way. Wrapping is a separate, later step, once the caller knows how many
 * characters fit. The two steps share a convention: two or more spaces in a line mark where it
 * breaks first, so joined fields split there before they split between words.
 */
#include "LabelCommandText.h"

#include "MoneyRounding.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QRegularExpression& whiteSpaceRun()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

const QRegularExpression& lineBreakMark()
{
    static const QRegularExpression re(QStringLiteral("\\s{2,}"));
    return re;
}

bool blankText(const QString& text)
{
    return text.trimmed().isEmpty();
}

bool filledText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

QStringList firstLines(const QStringList& lines, int count)
{
    // A negative count given to mid would return the whole list, so it is caught here.
    return count <= 0 ? QStringList() : lines.mid(0, count);
}

} // namespace

namespace labelprint {

// Works on code points, so a character stored as a surrogate pair becomes one question mark, not
// two. Tabs become question marks as well. A CR LF pair turns into two spaces, which _wrap later
// takes as a break mark, while a lone LF is an ordinary space.
QString LabelCommandText::_ascii(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\r' || c == U'\n')
            out += u' ';
        else if (c < 0x20 || c > 0x7E)
            out += u'?';
        else
            out += QChar(char16_t(c));
    }
    qsizetype start = 0;
    qsizetype end = out.size();
    while (start < end && out[start] == u' ')
        ++start;
    while (end > start && out[end - 1] == u' ')
        --end;
    return out.mid(start, end - start);
}

QString LabelCommandText::_code(const LabelData& label)
{
    // The PLU code stands in only when no barcode is set. An empty result makes the layouts leave
    // the barcode out.
    return _ascii(label.barcode ? *label.barcode : label.pluCode.value_or(QString()));
}

std::optional<QString> LabelCommandText::_weight(const LabelData& label)
{
    // Written as not greater than zero so that NaN is turned away too.
    if (!label.netWeight || !(*label.netWeight > 0))
        return std::nullopt;
    const double weight = *label.netWeight;
    // Whole weights lose their decimals, so 500.0 with unit g prints as 500g, and 0.25 with kg as
    // 0.25kg. The 1e15 bound keeps the cast within qint64.
    const QString number = weight == std::trunc(weight) && weight < 1e15
        ? QString::number(qint64(weight))
        : QString::number(weight, 'f', QLocale::FloatingPointShortest);
    return number + label.weightUnit.value_or(QString());
}

QString LabelCommandText::_date(const QDateTime& date)
{
    return date.date().toString(QStringLiteral("dd-MM-yyyy"));
}

QString LabelCommandText::_expiry(const QDateTime& expiry, bool monthYearOnly)
{
    return monthYearOnly ? LabelData::monthYear(expiry) : _date(expiry);
}

QList<LabelCommandText::Line> LabelCommandText::_lines(
    const LabelData& label, const QString& templateId)
{
    const std::optional<QString> price = label.price
        ? std::optional<QString>(QString::number(MoneyRounding::round(*label.price), 'f', 2))
        : std::nullopt;
    const std::optional<QString> weight = _weight(label);

    QList<Line> lines;
    auto normal = [&lines](const QString& text) {
        const QString clean = _ascii(text);
        if (!blankText(clean))
            lines.append(Line { clean });
    };
    auto large = [&lines](const QString& text) { lines.append(Line { _ascii(text), true }); };

    auto complianceLines = [&] {
        normal(label.productName);
        QStringList priceAndWeight;
        if (price)
            priceAndWeight << QStringLiteral("MRP ") + *price;
        if (weight)
            priceAndWeight << QStringLiteral("Net Wt ") + *weight;
        // With neither price nor weight the joined text is empty, and normal drops it. The three
        // spaces are the break mark for _wrap.
        normal(priceAndWeight.join(QStringLiteral("   ")));
        QString dates = QStringLiteral("Pkd ") + _date(label.packagingDate);
        if (label.expiryDate)
            dates
                += QStringLiteral("  Exp ") + _expiry(*label.expiryDate, label.expiryMonthYearOnly);
        normal(dates);
        if (filledText(label.batchNumber))
            normal(QStringLiteral("Batch ") + *label.batchNumber);
        if (filledText(label.fssaiLicense))
            normal(QStringLiteral("FSSAI ") + *label.fssaiLicense);
    };

    if (templateId == QLatin1String("minimal")) {
        normal(label.productName);
        if (price)
            large(QStringLiteral("MRP ") + *price);
    } else if (templateId == QLatin1String("retail")) {
        large(label.productName);
        if (price)
            large(*price);
        if (weight)
            normal(*weight);
    } else if (templateId == QLatin1String("compliance_basic")) {
        complianceLines();
    } else if (templateId == QLatin1String("full_compliance")) {
        complianceLines();
        if (filledText(label.ingredients))
            normal(QStringLiteral("Ingr: ") + *label.ingredients);
        QStringList allergens;
        for (const QString& allergen : label.allergens.value_or(QStringList())) {
            if (!blankText(allergen))
                allergens << allergen;
        }
        if (!allergens.isEmpty())
            normal(QStringLiteral("Allergens: ") + allergens.join(QStringLiteral(", ")));
        if (filledText(label.storageInstructions))
            normal(QStringLiteral("Store: ") + *label.storageInstructions);
    } else {
        // Reached for every template id not named above; the packing date prints even without a
        // weight.
        normal(label.productName);
        if (price)
            large(QStringLiteral("MRP ") + *price);
        QStringList weightAndDate;
        if (weight)
            weightAndDate << QStringLiteral("Net Wt ") + *weight;
        weightAndDate << QStringLiteral("Pkd ") + _date(label.packagingDate);
        normal(weightAndDate.join(QStringLiteral("  ")));
    }
    return lines;
}

QStringList LabelCommandText::_wrap(const QString& text, int width)
{
    // Such narrow widths pass the text through uncut. This also shields _wrapWords, whose cutting
    // loop would never end at width 0.
    if (width <= 3)
        return { text };
    const QString trimmed = text.trimmed();
    const QString single = trimmed.simplified();
    // Gaps are collapsed before measuring, so MRP 120.00 and Net Wt 500g share one line of 22
    // characters; at width 20 they go on two lines.
    if (single.size() <= width)
        return { single };
    const QStringList parts = trimmed.split(lineBreakMark());
    if (parts.size() < 2)
        return _wrapWords(text, width);
    QStringList out;
    for (const QString& part : parts)
        out += _wrapWords(part, width);
    return out;
}

QStringList LabelCommandText::_wrapWords(const QString& text, int width)
{
    QStringList out;
    QString current;
    for (const QString& word : text.split(whiteSpaceRun(), Qt::SkipEmptyParts)) {
        if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
            out << current;
            current = word;
        } else {
            current = current.isEmpty() ? word : current + u' ' + word;
        }
        // A word longer than the line is cut into pieces of the line width.
        while (current.size() > width) {
            out << current.left(width);
            // The rest stays open for the next word: abcdefgh i at width 5 gives abcde and fgh i.
            current = current.mid(width);
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// The names come first and the address fills what is left of maxLines, its further lines dropped;
// a maxLines of zero or less gives an empty list.
QStringList LabelCommandText::headerLines(const std::optional<QString>& business,
    const std::optional<QString>& branch, const std::optional<QString>& address, int width,
    int maxLines)
{
    const QString businessName = _ascii(business.value_or(QString()));
    const QString branchName = _ascii(branch.value_or(QString()));
    QStringList names;
    if (maxLines > 0 && !(businessName.isEmpty() && branchName.isEmpty())) {
        if (!businessName.isEmpty() && !branchName.isEmpty()) {
            // A little narrower, so the joined names sit well inside the line.
            const int narrow = std::clamp(int(std::floor(width / 1.1)), 1, std::max(width, 1));
            const QString joined = businessName + QStringLiteral(" - ") + branchName;
            // At width 27 the joined names may take 24 characters.
            if (joined.size() <= narrow) {
                names << joined;
            } else {
                names = _wrap(businessName, narrow) + _wrap(branchName, narrow);
                // When the two names together need more than maxLines, the branch is dropped whole
                // and the business name alone is cut to fit.
                if (names.size() > maxLines)
                    names = firstLines(_wrap(businessName, narrow), maxLines);
            }
        } else {
            names = firstLines(
                _wrap(businessName.isEmpty() ? branchName : businessName, width), maxLines);
        }
    }
    const QString addressText = _ascii(address.value_or(QString()));
    if (!addressText.isEmpty() && maxLines - names.size() > 0)
        names += firstLines(_wrap(addressText, width), int(maxLines - names.size()));
    return names;
}

} // namespace labelprint
