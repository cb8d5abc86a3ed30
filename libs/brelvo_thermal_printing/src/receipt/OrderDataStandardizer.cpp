#include "OrderDataStandardizer.h"
#include "TemplateValues.h"

#include "VariantRead.h"

#include <QDebug>
#include <QJsonObject>

#include <cmath>

namespace {
using TemplateValues::isNull;
using TemplateValues::textOf;

bool isTrue(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<QVariantMap> asMap(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QVariantHash:
    case QMetaType::QJsonObject:
        return value.toMap();
    default:
        return std::nullopt;
    }
}

// A decimal from the value's text; nothing when it does not read as one.
std::optional<double> parseDecimal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "Size: Large" prints as "Large".
QString afterLastColon(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    return colon < 0 ? text : text.mid(colon + 1).trimmed();
}

// The first of the keys holding a non-empty list of entries.
QVariantList firstYielding(const QVariantMap& item, const QStringList& keys,
    const std::function<QVariantList(const QVariantList&)>& extract)
{
    for (const QString& key : keys) {
        const QVariant value = item.value(key);
        if (value.typeId() != QMetaType::QVariantList)
            continue;
        QVariantList entries = extract(value.toList());
        if (!entries.isEmpty())
            return entries;
    }
    return {};
}

QVariantMap named(const QString& name)
{
    return QVariantMap { { QStringLiteral("name"), name } };
}

} // namespace

QString OrderDataStandardizer::quantityText(double quantity)
{
    if (quantity == std::trunc(quantity) && std::abs(quantity) < 1e15)
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'g', 15);
}

std::optional<QVariantList> OrderDataStandardizer::standardizeItems(
    const QVariantList& items, QString* error)
{
    QVariantList out;
    out.reserve(items.size());
    for (const QVariant& item : items) {
        std::optional<QVariantMap> standard = standardizeItem(item, error);
        if (!standard)
            return std::nullopt;
        out << *standard;
    }
    return out;
}

std::optional<QVariantMap> OrderDataStandardizer::standardizeItem(
    const QVariant& value, QString* error)
{
    const std::optional<QVariantMap> source = asMap(value);
    if (!source) {
        if (error)
            *error = QStringLiteral("Item must be a Map");
        return std::nullopt;
    }
    const QVariantMap& item = *source;
    QVariantMap out;
    out.insert(QStringLiteral("item_name"),
        _extractString(item, { QStringLiteral("item_name"), QStringLiteral("name") }));
    out.insert(QStringLiteral("quantity"), _extractQuantity(item));
    out.insert(QStringLiteral("total_currency_price"),
        _extractString(item,
            { QStringLiteral("total_currency_price"), QStringLiteral("currency_price"),
                QStringLiteral("price") }));
    out.insert(QStringLiteral("short_code"), textOf(item.value(QStringLiteral("short_code"))));
    out.insert(QStringLiteral("instruction"), _extractInstruction(item));
    for (const char* key :
        { "item_id", "id", "product_id", "kitchen_id", "kitchen_name", "kitchen_status" }) {
        const QVariant copied = item.value(QLatin1String(key));
        if (!isNull(copied))
            out.insert(QLatin1String(key), copied);
    }

    const QVariant openItem = item.value(QStringLiteral("is_open_item"));
    const bool isOpenItem = isTrue(openItem) || (VariantRead::isNumber(openItem) && openItem.toDouble() == 1);
    if (!isOpenItem) {
        const QVariantList variations = _extractVariations(item);
        if (!variations.isEmpty())
            out.insert(QStringLiteral("variations"), variations);
    }
    const QVariantList extras = _extractExtras(item);
    if (!extras.isEmpty())
        out.insert(QStringLiteral("extras"), extras);

    const QString weight = textOf(item.value(QStringLiteral("weight_info")));
    if (!weight.isEmpty()) {
        out.insert(QStringLiteral("weight_info"), weight);
        out.insert(QStringLiteral("is_weight_product"), true);
    }
    if (isTrue(item.value(QStringLiteral("is_free")))
        || isTrue(item.value(QStringLiteral("is_free_item")))
        || isTrue(item.value(QStringLiteral("isFreeItem"))))
        out.insert(QStringLiteral("is_free"), true);
    const QString offer = _extractString(item,
        { QStringLiteral("offer_info"), QStringLiteral("offer_name"),
            QStringLiteral("offer_type") });
    if (!offer.isEmpty())
        out.insert(QStringLiteral("offer_info"), offer);

    if (isTrue(item.value(QStringLiteral("is_sweet_box")))) {
        out.insert(QStringLiteral("is_sweet_box"), true);
        const QVariant name = item.value(QStringLiteral("sweet_box_name"));
        if (!isNull(name))
            out.insert(QStringLiteral("sweet_box_name"), name);
        const QVariant contents = item.value(QStringLiteral("sweet_box_items"));
        if (contents.typeId() == QMetaType::QVariantList)
            out.insert(QStringLiteral("sweet_box_items"), contents);
        const QVariant packaging = item.value(QStringLiteral("sweet_box_packaging_cost"));
        if (!isNull(packaging)) {
            if (!VariantRead::isNumber(packaging)) {
                if (error)
                    *error = QStringLiteral("\"sweet_box_packaging_cost\" is not a number");
                return std::nullopt;
            }
            if (packaging.toDouble() > 0)
                out.insert(QStringLiteral("sweet_box_packaging_cost"), packaging.toDouble());
        }
    }
    return out;
}

QString OrderDataStandardizer::_extractString(const QVariantMap& item, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QString text = textOf(item.value(key));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString OrderDataStandardizer::_extractQuantity(const QVariantMap& item)
{
    if (!textOf(item.value(QStringLiteral("weight_info"))).isEmpty())
        return QStringLiteral("1");
    const QVariant quantity = item.value(QStringLiteral("quantity"));
    if (isNull(quantity))
        return QStringLiteral("1");
    // Half portions stay halves: the kitchen must never read 0.5 as 0.
    return quantityText(parseDecimal(textOf(quantity)).value_or(1));
}

QString OrderDataStandardizer::_extractInstruction(const QVariantMap& item)
{
    return _extractString(item,
        { QStringLiteral("instruction"), QStringLiteral("special_instructions"),
            QStringLiteral("cooking_instruction") });
}

QVariantList OrderDataStandardizer::_extractVariations(const QVariantMap& item)
{
    const QString itemName
        = _extractString(item, { QStringLiteral("item_name"), QStringLiteral("name") });
    auto extract = [&](const QVariantList& elements) {
        QVariantList out;
        for (const QVariant& element : elements) {
            if (isNull(element))
                continue;
            qDebug() << "[OrderDataStandardizer] variation" << element;
            QString text;
            if (element.typeId() == QMetaType::QString) {
                text = afterLastColon(element.toString());
            } else if (const auto map = asMap(element)) {
                const QString vn = textOf(map->value(QStringLiteral("variation_name")));
                const QString n = textOf(map->value(QStringLiteral("name")));
                if (vn.compare(QLatin1String("custom_price"), Qt::CaseInsensitive) == 0)
                    continue;
                if (vn.compare(QLatin1String("custom_item_name"), Qt::CaseInsensitive) == 0) {
                    // The typed name of an open item, unless it repeats the item's.
                    if (n.isEmpty() || n == itemName)
                        continue;
                    text = n;
                } else if (!vn.isEmpty() && !n.isEmpty()) {
                    text = vn + QStringLiteral(": ") + afterLastColon(n);
                } else if (!n.isEmpty()) {
                    text = afterLastColon(n);
                } else if (!vn.isEmpty()) {
                    text = afterLastColon(vn);
                }
            }
            if (!text.isEmpty())
                out << named(text);
        }
        return out;
    };
    const QVariantList variations = firstYielding(
        item, { QStringLiteral("variations"), QStringLiteral("item_variations") }, extract);
    qDebug() << "[OrderDataStandardizer] variations" << variations;
    return variations;
}

QVariantList OrderDataStandardizer::_extractExtras(const QVariantMap& item)
{
    auto extract = [](const QVariantList& elements) {
        QVariantList out;
        for (const QVariant& element : elements) {
            if (isNull(element))
                continue;
            if (element.typeId() == QMetaType::QString) {
                const QString name = afterLastColon(element.toString());
                if (!name.isEmpty())
                    out << named(name);
                continue;
            }
            const auto extra = asMap(element);
            if (!extra)
                continue;
            QString name = afterLastColon(textOf(extra->value(QStringLiteral("name"))));
            if (name.isEmpty())
                name = afterLastColon(textOf(extra->value(QStringLiteral("addon_item_name"))));
            const QVariant variationNames = extra->value(QStringLiteral("variation_names"));
            if (variationNames.typeId() == QMetaType::QVariantList) {
                QStringList parts;
                for (const QVariant& variation : variationNames.toList()) {
                    if (const auto map = asMap(variation)) {
                        const QString part = textOf(map->value(QStringLiteral("name")));
                        if (!part.isEmpty())
                            parts << part;
                    }
                }
                if (!parts.isEmpty())
                    name += QStringLiteral(" - ") + parts.join(QStringLiteral(", "));
            }
            if (name.isEmpty())
                continue;
            QVariantMap entry = named(name);
            const double price = _extractExtraPrice(*extra);
            if (price > 0) {
                entry.insert(QStringLiteral("price"), QString::number(price, 'f', 2));
                const double quantity
                    = parseDecimal(textOf(extra->value(QStringLiteral("quantity")))).value_or(1);
                if (quantity > 1)
                    entry.insert(QStringLiteral("quantity"), quantityText(quantity));
            }
            out << entry;
        }
        return out;
    };
    QVariantList out
        = firstYielding(item, { QStringLiteral("extras"), QStringLiteral("item_extras") }, extract);

    for (const QVariant& group : item.value(QStringLiteral("combo_groups")).toList()) {
        const auto groupMap = asMap(group);
        if (!groupMap
            || groupMap->value(QStringLiteral("selections")).typeId() != QMetaType::QVariantList)
            continue;
        for (const QVariant& selection : groupMap->value(QStringLiteral("selections")).toList()) {
            const auto chosen = asMap(selection);
            if (!chosen)
                continue;
            QString text = textOf(chosen->value(QStringLiteral("item_name")));
            const QString variation = textOf(chosen->value(QStringLiteral("variation_name")));
            if (!variation.isEmpty())
                text += QStringLiteral(" (") + variation + u')';
            if (!text.isEmpty())
                out << named(text);
        }
    }

    for (const QVariant& component : item.value(QStringLiteral("combo_components")).toList()) {
        const auto part = asMap(component);
        if (!part)
            continue;
        QString label = textOf(part->value(QStringLiteral("display_label")));
        if (label.isEmpty()) {
            label = textOf(part->value(QStringLiteral("component_item_name")));
            const QString variation
                = textOf(part->value(QStringLiteral("component_variation_name")));
            if (!variation.isEmpty())
                label += QStringLiteral(" (") + variation + u')';
        }
        if (label.isEmpty())
            continue;
        const QVariant quantity = part->value(QStringLiteral("quantity"));
        if (isNull(quantity)) {
            out << named(label);
            continue;
        }
        const double count = parseDecimal(textOf(quantity)).value_or(1);
        // Whole counts beyond what qint64 holds are written out like fractions.
        const QString countText = count == std::trunc(count) && std::abs(count) < 1e15
            ? QString::number(qint64(count))
            : QString::number(count, 'f', 1);
        out << named(countText + QStringLiteral(" x ") + label);
    }
    return out;
}

double OrderDataStandardizer::_extractExtraPrice(const QVariantMap& extra)
{
    const QStringList keys = isNull(extra.value(QStringLiteral("addon_item_name")))
        ? QStringList { QStringLiteral("price"), QStringLiteral("extra_price"),
              QStringLiteral("convert_price"), QStringLiteral("flat_price") }
        : QStringList { QStringLiteral("total"), QStringLiteral("addon_item_price"),
              QStringLiteral("price") };
    for (const QString& key : keys) {
        const QVariant value = extra.value(key);
        if (VariantRead::isNumber(value))
            return value.toDouble();
        if (value.typeId() != QMetaType::QString)
            continue;
        QString digits;
        for (QChar c : value.toString()) {
            if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-')
                digits.append(c);
        }
        if (const auto price = parseDecimal(digits))
            return *price;
    }
    return 0;
}

bool KotNotes::isNoteKey(const QString& key)
{
    static const QStringList keys {
        QStringLiteral("order_note"),
        QStringLiteral("customer_note"),
        QStringLiteral("order_notes"),
        QStringLiteral("cooking_instruction"),
        QStringLiteral("cooking_instructions"),
        QStringLiteral("special_instructions"),
        QStringLiteral("delivery_notes"),
        QStringLiteral("preorder_notes"),
        QStringLiteral("notes"),
        QStringLiteral("instruction"),
    };
    return keys.contains(key);
}
