// The back office's label calls and the print manager's label path.
#include "LabelPrintingService.h"

#include "Clock.h"
#include "LabelConsole.h"
#include "PrinterManager.h"

#include <QJsonArray>

#include <exception>

namespace {

using labelprint::LabelConsole::error;
using labelprint::LabelConsole::line;
using labelprint::LabelConsole::start;
using labelprint::LabelConsole::warning;

// Holds what the label calls share; a caller that needs a method, body or further headers sets
// them on the returned request.
ApiRequest labelRequest(const QString& path, const QString& tag)
{
    ApiRequest request;
    request.path = path;
    request.headers = HeaderForm::Authorised;
    request.tag = tag;
    return request;
}

// An answer can carry no error and still be unwanted, such as a 404, which then reads "HTTP 404".
QString describeFailure(const HttpAnswer& answer)
{
    return answer.error ? answer.error->text : QStringLiteral("HTTP %1").arg(answer.status);
}

// The print manager's own size for a label size id.
::LabelSize managerSizeFor(const QString& id)
{
    // The match is exact, so any other id prints as custom. The leading :: picks the print
    // manager's type rather than labelprint's LabelSize, which carries the id.
    if (id == QLatin1String("2x1"))
        return ::LabelSize::size2x1;
    if (id == QLatin1String("3x2"))
        return ::LabelSize::size3x2;
    if (id == QLatin1String("4x6"))
        return ::LabelSize::size4x6;
    return ::LabelSize::custom;
}

// "simple", "complianceBasic": the names batch logs send.
QString templateTypeName(LabelTemplateType type)
{
    // Keeps what follows the first dot. Without a dot indexOf gives -1, so mid starts at 0 and the
    // whole text is returned.
    const QString text = toString(type);
    return text.mid(text.indexOf(QLatin1Char('.')) + 1);
}

QJsonValue itemIdValue(const QString& id)
{
    // Ids that parse as a 64-bit integer are sent as JSON numbers: "42" becomes 42, while "A-17"
    // or a number too large for 64 bits stays a string.
    bool numeric = false;
    const qint64 number = id.toLongLong(&numeric);
    return numeric ? QJsonValue(number) : QJsonValue(id);
}

} // namespace

namespace labelprint {

// Only sends the request; templatesFromAnswer decides what any answer means, so that decision can
// be exercised without a network call.
QCoro::Task<QList<LabelTemplate>> LabelPrintingService::getTemplates() const
{
    start(QStringLiteral("=== Fetching Label Templates ==="));
    auto sending = m_api.send(
        labelRequest(QStringLiteral("/admin/labels/templates"), QStringLiteral("[getTemplates]")));
    const HttpAnswer answer = co_await std::move(sending);
    co_return templatesFromAnswer(answer);
}

QList<LabelTemplate> LabelPrintingService::templatesFromAnswer(const HttpAnswer& answer)
{
    if (answer.failed()) {
        error(QStringLiteral("❌ Error fetching templates: ") + describeFailure(answer));
        return LabelTemplate::getDefaultTemplates();
    }
    line(QStringLiteral("Response Status: %1").arg(answer.status));
    RequestError formatError;
    const std::optional<QJsonObject> body = answer.jsonObject(&formatError);
    // A 200 with an unreadable body is reported here with the parse error. This return also
    // guarantees that body is set wherever the status is 200, which the next condition needs
    // before it dereferences body.
    if (answer.status == 200 && !body) {
        error(QStringLiteral("❌ Error fetching templates: ") + formatError.text);
        return LabelTemplate::getDefaultTemplates();
    }
    const QJsonValue data = body ? body->value(QLatin1String("data")) : QJsonValue();
    if (answer.status != 200 || body->value(QLatin1String("status")) != QJsonValue(true)
        || data.isUndefined() || data.isNull()) {
        warning(QStringLiteral("Using default templates"));
        return LabelTemplate::getDefaultTemplates();
    }
    if (!data.isArray()) {
        error(QStringLiteral("❌ Error fetching templates: \"data\" is not a list"));
        return LabelTemplate::getDefaultTemplates();
    }
    QList<LabelTemplate> templates;
    // One unreadable entry discards the whole list in favour of the built-in templates, so the
    // caller never gets a partial mix. An empty array is accepted and gives an empty list.
    for (const QJsonValue& entry : data.toArray()) {
        // The preset text serves entries that are not objects, since fromJson is not called for
        // them; otherwise fromJson can replace it.
        QString why = QStringLiteral("a template is not a map");
        const std::optional<LabelTemplate> read
            = entry.isObject() ? LabelTemplate::fromJson(entry.toObject(), &why) : std::nullopt;
        if (!read) {
            error(QStringLiteral("❌ Error fetching templates: ") + why);
            return LabelTemplate::getDefaultTemplates();
        }
        templates << *read;
    }
    line(QStringLiteral("✅ Loaded %1 templates").arg(templates.size()));
    return templates;
}

// itemId is taken by value because a coroutine keeps its own copy across the suspension, whereas a
// reference could outlive the caller's string.
QCoro::Task<std::optional<QJsonObject>> LabelPrintingService::getInventoryData(QString itemId) const
{
    start(QStringLiteral("=== Fetching Inventory Data for Item %1 ===").arg(itemId));
    auto sending = m_api.send(labelRequest(QStringLiteral("/admin/labels/item/")
            + ApiService::segment(itemId) + QStringLiteral("/inventory-data"),
        QStringLiteral("[getInventoryData]")));
    const HttpAnswer answer = co_await std::move(sending);
    if (answer.failed()) {
        error(QStringLiteral("❌ Error fetching inventory data: ") + describeFailure(answer));
        co_return std::nullopt;
    }
    RequestError formatError;
    const std::optional<QJsonObject> body = answer.jsonObject(&formatError);
    if (answer.status == 200 && !body) {
        error(QStringLiteral("❌ Error fetching inventory data: ") + formatError.text);
        co_return std::nullopt;
    }
    // An answer without status true ends quietly with none; only transport and parse failures are
    // logged as errors. The status test comes first, so body is not touched when it may be empty.
    if (answer.status != 200 || body->value(QLatin1String("status")) != QJsonValue(true))
        co_return std::nullopt;
    line(QStringLiteral("✅ Inventory data fetched"));
    const QJsonValue data = body->value(QLatin1String("data"));
    co_return data.isObject() ? std::optional<QJsonObject>(data.toObject()) : std::nullopt;
}

// Prints row by row and copy by copy, strictly one after another. Problems end up in the log and
// in the returned counts: a failing copy costs only itself, while a failure outside the copy
// loop's own handler ends the run.
QCoro::Task<LabelPrintOutcome> LabelPrintingService::printLabels(QList<LabelPrintRow> rows,
    LabelTemplateType templateType, LabelSize labelSize, ThermalPrinter printer,
    PrinterProtocol protocol, LabelContentOptions options, LabelWarningSink onWarning)
{
    const QString protocolText = _printerProtocolToString(protocol);
    start(QStringLiteral("=== Starting Label Printing ==="));
    start(QStringLiteral("Rows to print: %1").arg(rows.size()));
    start(QStringLiteral("Protocol: ") + protocolText);
    start(QStringLiteral("Label size: ") + labelSize.id);
    start(QStringLiteral("Template: ") + templateTypeName(templateType));

    LabelPrintOutcome outcome;
    // Rows that are skipped later count here too. With 3 copies in a valid row and 2 in an invalid
    // one the total is 5, at most 3 print, and complete() stays false.
    for (const LabelPrintRow& row : rows)
        outcome.total += row.quantity;
    // An exception that reaches this level, for example from initialize or buildLabelData, returns
    // the counts so far and bypasses the batch log.
    try {
        if (!m_printers)
            throw std::runtime_error("no print manager");
        auto starting = m_printers->initialize();
        co_await std::move(starting);
        line(QStringLiteral("Total labels to print: %1").arg(outcome.total));

        for (const LabelPrintRow& row : rows) {
            if (!isValidRow(row)) {
                warning(QStringLiteral("Skipping invalid row"));
                continue;
            }
            // Built once per row, so its copies share one packaging time and a warning is raised
            // once rather than per copy.
            const LabelData data
                = buildLabelData(*row.selectedItem, row, options, labelSize, onWarning, protocol);
            for (int copy = 0; copy < row.quantity; ++copy) {
                try {
                    // The manager can be destroyed while this coroutine is suspended, and QPointer
                    // then turns null. The check is therefore repeated before each copy, and the
                    // throw lands in the handler just below.
                    if (!m_printers)
                        throw std::runtime_error("the print manager is gone");
                    auto printing = m_printers->printLabel(
                        printer, data, managerSizeFor(labelSize.id), protocol, templateType);
                    const PrintResult result = co_await std::move(printing);
                    if (result.success) {
                        ++outcome.printed;
                        line(QStringLiteral("✅ Label %1/%2 printed")
                                 .arg(outcome.printed)
                                 .arg(outcome.total));
                    } else {
                        error(QStringLiteral("❌ Failed to print label: ") + result.message);
                    }
                } catch (const std::exception& e) {
                    error(QStringLiteral("❌ Error printing label: ") + QString::fromUtf8(e.what()));
                }
                // The pause sits after the handler because co_await is not allowed inside a catch
                // block. It follows failed copies and the last one as well, so 5 copies wait 5
                // times 200 ms.
                co_await Clock::instance().sleep(copyPauseMs);
            }
        }
    } catch (const std::exception& e) {
        error(QStringLiteral("❌ Label printing error: ") + QString::fromUtf8(e.what()));
        co_return outcome;
    }
    line(QStringLiteral("✅ Printing completed: %1/%2 labels printed")
             .arg(outcome.printed)
             .arg(outcome.total));
    // The log's own outcome is not reported back, so a rejected log leaves the print counts as
    // they are.
    auto logging = _logPrintBatch(rows, templateTypeName(templateType), labelSize.id, protocolText);
    co_await std::move(logging);
    co_return outcome;
}

QCoro::Task<> LabelPrintingService::_logPrintBatch(
    QList<LabelPrintRow> rows, QString templateType, QString labelSizeId, QString protocol) const
{
    QJsonArray items;
    for (const LabelPrintRow& row : rows) {
        // Applies the same test as the print loop, so skipped rows are left out and selectedItem
        // is set when its id is read. The quantity is the number of copies asked for.
        if (isValidRow(row))
            items.append(
                QJsonObject { { QStringLiteral("item_id"), itemIdValue(row.selectedItem->id) },
                    { QStringLiteral("quantity"), row.quantity } });
    }
    ApiRequest request = labelRequest(
        QStringLiteral("/admin/labels/print-batch"), QStringLiteral("[logPrintBatch]"));
    request.method = "POST";
    request.body = QJsonObject { { QStringLiteral("items"), items },
        { QStringLiteral("template_type"), templateType },
        { QStringLiteral("label_size"), labelSizeId },
        { QStringLiteral("printer_protocol"), protocol } };
    // QJsonObject sorts its keys and loses the order they were written in, so the order is carried
    // separately. Keep these two lists in step with the keys above.
    request.bodyKeyOrder
        = QStringList { "items", "template_type", "label_size", "printer_protocol" };
    request.listItemKeyOrder = QStringList { "item_id", "quantity" };
    request.headerChanges.set("Content-Type", "application/json");
    auto sending = m_api.send(std::move(request));
    const HttpAnswer answer = co_await std::move(sending);
    // Any 2xx status counts as logged; everything else is only a warning, since the labels have
    // been handled by then.
    if (answer.failed() || answer.status < 200 || answer.status >= 300)
        warning(QStringLiteral("Failed to log print batch: ") + describeFailure(answer));
}

} // namespace labelprint
