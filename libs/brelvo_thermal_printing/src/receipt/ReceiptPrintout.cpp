/*
 * Turns a map of order data into printable lines, into the map form of those lines, or into
 * printer bytes, for a bill or a KOT. Both kinds take the same path: the items are settled in a
 * copy of the data, a template is chosen, and a parser fills it. billPlainLines and kotPlainLines
 * do that work, and the map and byte forms are built on their result. Choosing a bill template can
 * write into the data, so it has to happen before the data is handed to the parser. A failed parse
 * travels along as an error text in the result.
 */
#include "ReceiptPrintout.h"

#include "ReceiptTemplates.h"
#include "TemplateValues.h"

using namespace TemplateValues;

namespace {

// The printed items: "items", else "order_items".
void withItems(QVariantMap& data)
{
    // The key alone decides: an "items" that is empty or null still keeps "order_items" from being
    // used.
    if (data.contains(QStringLiteral("items")))
        return;
    const QVariant orderItems = data.value(QStringLiteral("order_items"));
    data.insert(QStringLiteral("items"), isNull(orderItems) ? QVariantList {} : orderItems);
}

// An empty map is returned as a map, not as nothing; billTemplate tests for that case itself,
// while kotTemplate passes it on.
std::optional<QVariantMap> layoutFlags(const QVariantMap& data)
{
    const QVariant config = data.value(QStringLiteral("receipt_template_config"));
    if (!isMap(config))
        return std::nullopt;
    return config.toMap();
}

// The template's lines for data; the parser lives until the parse ends.
QCoro::Task<ParsedReceiptLines> parsed(QVariantList entries, QVariantMap data, PaperSize paperSize,
    std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    // The parameters are taken by value so that they live in this coroutine's frame. The callers
    // return the task without awaiting it, and their own locals are gone when it resumes after a
    // wait, as for a logo download.
    const ReceiptTemplateParser parser(
        entries, ReceiptGenerator::charsPerLineFor(charsPerLine, paperSize), std::move(pictures));
    QCoro::Task<ParsedReceiptLines> parse = parser.parseTemplateLines(std::move(data));
    ParsedReceiptLines lines = co_await std::move(parse);
    co_return lines;
}

// Lines of a bill or KOT rendered for the printer; a failed parse renders
// nothing.
QCoro::Task<RenderedReceipt> rendered(bool kot, QVariantMap data, PaperSize paperSize,
    std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    // Only the chosen branch runs, so data and pictures are moved from once.
    QCoro::Task<ParsedReceiptLines> parse = kot ? ReceiptPrintout::kotPlainLines(std::move(data),
                                                paperSize, charsPerLine, std::move(pictures))
                                                : ReceiptPrintout::billPlainLines(std::move(data),
                                                    paperSize, charsPerLine, std::move(pictures));
    const ParsedReceiptLines parsed = co_await std::move(parse);
    if (!parsed.ok())
        co_return RenderedReceipt { {}, parsed.error };
    co_return ReceiptGenerator::generateReceiptBytes(parsed.lines, charsPerLine, paperSize);
}

// The map form of the lines, for the callers that read them.
QCoro::Task<ParsedReceipt> asMaps(QCoro::Task<ParsedReceiptLines> parse)
{
    // The error is carried over beside the lines, so callers of the map form check it just as
    // those of the plain form do.
    const ParsedReceiptLines parsed = co_await std::move(parse);
    co_return ParsedReceipt { toVariantLines(parsed.lines), parsed.error };
}

} // namespace

QVariantList ReceiptPrintout::billTemplate(
    QVariantMap& data, PaperSize paperSize, std::optional<int> charsPerLine)
{
    // Tested first, so a platform order gets its ticket even when the data also has layout flags.
    if (ReceiptTemplates::isAggregatorTicket(data)) {
        const QVariantMap extras = data.value(QStringLiteral("aggregator_extras")).toMap();
        const QString orderedAt = textAt(extras, QStringLiteral("ordered_at"));
        const QString prepareBy = textAt(extras, QStringLiteral("prepare_by"));
        // Empty extras are not copied, so they cannot wipe out a value that is already in the
        // data.
        if (!orderedAt.isEmpty())
            data.insert(QStringLiteral("agg_ordered_at"), orderedAt);
        if (!prepareBy.isEmpty())
            data.insert(QStringLiteral("agg_prepare_by"), prepareBy);
        return ReceiptTemplates::getAggregatorTicketTemplate(
            paperSize, ReceiptGenerator::charsPerLineFor(charsPerLine, paperSize));
    }
    const std::optional<QVariantMap> flags = layoutFlags(data);
    // An empty config counts as none and leads to the built-in bill.
    if (flags && !flags->isEmpty())
        return ReceiptTemplates::buildFromConfig(*flags, paperSize, charsPerLine);
    return ReceiptTemplates::getTemplate(paperSize, charsPerLine);
}

// Unlike billTemplate, this leaves the data unchanged and has no separate form for platform
// orders.
QVariantList ReceiptPrintout::kotTemplate(
    const QVariantMap& data, PaperSize paperSize, std::optional<int> charsPerLine)
{
    return ReceiptTemplates::getKotTemplate(paperSize, charsPerLine, layoutFlags(data));
}

QCoro::Task<ParsedReceipt> ReceiptPrintout::billLines(QVariantMap data, PaperSize paperSize,
    std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    // The inner task is moved into asMaps, whose frame owns it until the parse is done.
    return asMaps(billPlainLines(std::move(data), paperSize, charsPerLine, std::move(pictures)));
}

QCoro::Task<ParsedReceipt> ReceiptPrintout::kotLines(QVariantMap data, PaperSize paperSize,
    std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    return asMaps(kotPlainLines(std::move(data), paperSize, charsPerLine, std::move(pictures)));
}

QCoro::Task<ParsedReceiptLines> ReceiptPrintout::billPlainLines(QVariantMap data,
    PaperSize paperSize, std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    withItems(data);
    // Must stay ahead of the move below: billTemplate reads data and may add the platform's times,
    // which the parser then needs.
    QVariantList entries = billTemplate(data, paperSize, charsPerLine);
    return parsed(
        std::move(entries), std::move(data), paperSize, charsPerLine, std::move(pictures));
}

QCoro::Task<ParsedReceiptLines> ReceiptPrintout::kotPlainLines(QVariantMap data,
    PaperSize paperSize, std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    // Comes before the parse so that a KOT whose data has only "order_items" still lists its
    // items.
    withItems(data);
    QVariantList entries = kotTemplate(data, paperSize, charsPerLine);
    return parsed(
        std::move(entries), std::move(data), paperSize, charsPerLine, std::move(pictures));
}

QCoro::Task<RenderedReceipt> ReceiptPrintout::billBytes(QVariantMap data, PaperSize paperSize,
    std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    // The flag picks the bill; kotBytes passes true to the same function.
    return rendered(false, std::move(data), paperSize, charsPerLine, std::move(pictures));
}

QCoro::Task<RenderedReceipt> ReceiptPrintout::kotBytes(QVariantMap data, PaperSize paperSize,
    std::optional<int> charsPerLine, ReceiptPictureSources pictures)
{
    return rendered(true, std::move(data), paperSize, charsPerLine, std::move(pictures));
}
