/*
 * Turns a cart line and its loosely typed JSON customisations into display text. Small readers
 * first make text, numbers and prices out of JSON values of varying type, with empty text or 0
 * standing for nothing to show. On these rest two separate outputs: describe() gathers badges,
 * rows, chips and weight into one map for the row, while itemsViewSummary() joins the
 * customisations into a single line under its own rules for weights and extras. No state is kept
 * between calls, so the functions can be called in any order.
 */
#include "CartLineView.h"

#include "BundleLines.h"
#include "CartPanelController.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace {

// A customisation value as text: numbers without a needless fraction,
// missing and null values empty.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Below 1e15 a whole double is exact and fits qint64, so 2.0 gives "2", while 2.5 keeps
        // its shortest form "2.5".
        return d == std::floor(d) && std::abs(d) < 1e15
            ? QString::number(qint64(d))
            : QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects also end here as empty text.
    return {};
}

// A number given as a number or as numeric text; 0 otherwise.
double numberOf(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    // " 0.75 " gives 0.75; text that does not parse gives 0.
    if (value.isString())
        return value.toString().trimmed().toDouble();
    return 0;
}

// Only real numbers count as prices; texts give 0.
double priceOf(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : 0;
}

// Cuts trailing zeros, then a point left bare: "1.50" becomes "1.5" and "2.00" becomes "2". Text
// without a point returns early, or "500" would shrink to "5".
QString trimDecimals(QString text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QVariantMap row(const QString& label, const QString& text, const QString& price = {})
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("text"), text },
        { QStringLiteral("price"), price } };
}

QString smart(double value)
{
    return CartPanelController::smartAmount(value);
}

// A filled variations array decides alone: size and crust are read only without one, even if its
// entries yield no row because they lack a group or name, or are weights.
void addVariantRows(QVariantList& rows, const QJsonObject& c)
{
    const QJsonValue variations = c.value(QLatin1String("variations"));
    if (variations.isArray() && !variations.toArray().isEmpty()) {
        for (const QJsonValue& entry : variations.toArray()) {
            if (!entry.isObject())
                continue;
            const QString group = textOf(entry.toObject().value(QLatin1String("variation_name")));
            const QString name = textOf(entry.toObject().value(QLatin1String("name")));
            // Weight variants show as the weight text, not as a variant.
            if (!group.isEmpty() && !name.isEmpty()
                && !group.toLower().contains(QLatin1String("weight")))
                rows.append(row(QStringLiteral("Variant"), group + QStringLiteral(": ") + name));
        }
        return;
    }
    for (const char* key : { "size", "crust" }) {
        const QString text = textOf(c.value(QLatin1String(key)));
        if (!text.isEmpty())
            rows.append(row(QStringLiteral("Variant"), text));
    }
}

// The chosen names come from the customisations, but their prices come from line.extras, the
// choices stored on the line itself. The two are joined by name, after the group prefix is cut
// from the chosen one: "Sauce: Garlic" is looked up as "Garlic".
void addModifierRows(QVariantList& rows, const CartItem& line, const QString& currency)
{
    const QJsonValue extras = line.customizations.value(QLatin1String("extras"));
    if (!extras.isArray())
        return;
    for (const QJsonValue& entry : extras.toArray()) {
        QString name = entry.isObject() ? textOf(entry.toObject().value(QLatin1String("name")))
                                        : textOf(entry);
        // "Group: Choice" names keep the choice.
        if (name.contains(QLatin1Char(':')))
            name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1).trimmed();
        if (name.isEmpty())
            continue;
        QString price;
        // The first choice with exactly this name settles the price. The search stops there even
        // if that price is 0 or text, and the row then shows no price.
        for (const QJsonValue& choice : line.extras) {
            if (textOf(choice.toObject().value(QLatin1String("name"))) != name)
                continue;
            const double value = priceOf(choice.toObject().value(QLatin1String("convert_price")));
            if (value > 0)
                price = currency + smart(value);
            break;
        }
        rows.append(row(QStringLiteral("Modifier"), name, price));
    }
}

// Selections and components are read independently, so a line that has both gets both sets of
// rows, selections first. Component rows carry the quantity as their label, such as "×2", and
// selection rows have an empty label.
void addComboRows(QVariantList& rows, const QJsonObject& c, const QString& currency)
{
    const QJsonValue groups = c.value(QLatin1String("combo_groups"));
    if (groups.isArray()) {
        for (const QJsonValue& group : groups.toArray()) {
            for (const QJsonValue& s : group.toObject().value(QLatin1String("selections")).toArray()) {
                const QJsonObject selection = s.toObject();
                const QString item = textOf(selection.value(QLatin1String("item_name")));
                if (item.isEmpty())
                    continue;
                const QString variation = textOf(selection.value(QLatin1String("variation_name")));
                // Going through text accepts the price as a number or as numeric text, unlike
                // priceOf; 20 and "20" both show as a surcharge of 20.
                const double extra = textOf(selection.value(QLatin1String("extra_price"))).toDouble();
                rows.append(row(QString(),
                    variation.isEmpty() ? item : item + QStringLiteral(" (") + variation + QLatin1Char(')'),
                    extra > 0 ? QStringLiteral("+") + currency + smart(extra) : QString()));
            }
        }
    }
    const QJsonValue components = c.value(QLatin1String("combo_components"));
    if (components.isArray()) {
        for (const QJsonValue& entry : components.toArray()) {
            const QJsonObject component = entry.toObject();
            if (!entry.isObject()
                || textOf(component.value(QLatin1String("component_item_name"))).isEmpty())
                continue;
            rows.append(row(QStringLiteral("×")
                    + BundleLines::quantityText(component.value(QLatin1String("quantity"))),
                BundleLines::label(component)));
        }
    }
}

void addAddonRows(QVariantList& rows, const CartItem& line, const QString& currency)
{
    for (const QJsonValue& entry : line.customizations.value(QLatin1String("addons")).toArray()) {
        // A plain text add-on is wrapped in an object, so the code below reads one shape for both
        // forms.
        const QJsonObject addon = entry.isObject()
            ? entry.toObject()
            : QJsonObject { { QStringLiteral("addon_item_name"), textOf(entry) } };
        QString name = textOf(addon.value(QLatin1String("addon_item_name")));
        if (name.isEmpty())
            name = textOf(addon.value(QLatin1String("name")));
        QStringList variations;
        for (const QJsonValue& v : addon.value(QLatin1String("variation_names")).toArray()) {
            const QString text = v.isObject() ? textOf(v.toObject().value(QLatin1String("name"))) : textOf(v);
            if (!text.isEmpty())
                variations << text;
        }
        if (!variations.isEmpty())
            name += QStringLiteral(" - ") + variations.join(QStringLiteral(", "));
        if (name.isEmpty())
            continue;
        double unit = 0;
        // The first key present wins, not the first with a usable value: a total_convert_price of
        // 0 hides the price even if convert_price is 15.
        for (const char* key : { "total_convert_price", "convert_price", "addon_item_convert_price" }) {
            if (addon.contains(QLatin1String(key))) {
                unit = priceOf(addon.value(QLatin1String(key)));
                break;
            }
        }
        // The add-on price is for the whole line: 15 each at quantity 2 shows 30. Modifier and
        // combo prices are shown without the quantity.
        const double total = unit * line.quantity;
        rows.append(row(QStringLiteral("Add-on"), name, unit > 0 ? currency + smart(total) : QString()));
    }
}
}

namespace CartLineView {

bool isRewardLine(const CartItem& line)
{
    // Failed parsing also returns 0, so ok has to be checked: "0.00" makes a reward line, but an
    // empty or unreadable price does not.
    bool ok = false;
    const double price = line.flatPrice.trimmed().toDouble(&ok);
    return line.isRewardItem() || (ok && price == 0);
}

// Tests that the keys are present, not their values, so a null weight still counts and reads as 0
// later.
bool isWeightBased(const QJsonObject& customizations)
{
    return customizations.contains(QLatin1String("weight"))
        && customizations.contains(QLatin1String("unitType"));
}

// Multiplies the weight by the units, then picks the unit by the size of the total. 0.25 kg for 2
// units is 0.5, below 1, so it becomes 500 and shows "500 g"; 750 g for 2 units is 1500, so it
// becomes "1.50" and shows "1.5 kg". Volumes do the same with L and ml. A missing or non-text unit
// counts as "kg", and a missing or non-text type as "Weight".
QString weightText(const QJsonObject& c, qint64 units)
{
    const double total = numberOf(c.value(QLatin1String("weight"))) * double(units);
    const QJsonValue unitValue = c.value(QLatin1String("unit"));
    const QJsonValue typeValue = c.value(QLatin1String("unitType"));
    const QString unit = unitValue.isString() ? unitValue.toString() : QStringLiteral("kg");
    const QString type = typeValue.isString() ? typeValue.toString() : QStringLiteral("Weight");

    double shown = total;
    int decimals = 1;
    QString shownUnit = unit;
    const bool weight = type == QLatin1String("Weight");
    const bool volume = type == QLatin1String("Volume");
    const QString big = weight ? QStringLiteral("kg") : QStringLiteral("L");
    const QString small = weight ? QStringLiteral("g") : QStringLiteral("ml");
    // The unit must match exactly, including case. A unit or type outside these pairs keeps the
    // total unscaled, with one decimal and its own unit.
    if ((weight || volume) && unit == big) {
        decimals = total >= 1 ? 2 : 0;
        shown = total >= 1 ? total : total * 1000;
        shownUnit = total >= 1 ? big : small;
    } else if ((weight || volume) && unit == small) {
        decimals = total >= 1000 ? 2 : 0;
        shown = total >= 1000 ? total / 1000 : total;
        shownUnit = total >= 1000 ? big : small;
    }
    return trimDecimals(QString::number(shown, 'f', decimals)) + QLatin1Char(' ') + shownUnit;
}

QVariantList customizationRows(const CartItem& line, const QString& currency)
{
    QVariantList rows;
    addVariantRows(rows, line.customizations);
    addModifierRows(rows, line, currency);
    addComboRows(rows, line.customizations, currency);
    addAddonRows(rows, line, currency);
    return rows;
}

// A line without a tax type is treated like "none". The group's own name is preferred; without one
// the text is made from the rate, so two taxes of 9 give "18% GST", followed by " incl." when the
// type is "inclusive".
QString taxText(const CartItem& line)
{
    const QString type = line.taxType.value_or(QStringLiteral("none"));
    if (!line.taxGroup || type == QLatin1String("none"))
        return {};
    const QJsonObject& group = *line.taxGroup;
    double rate = 0;
    const QJsonObject summary = group.value(QLatin1String("tax_summary")).toObject();
    // A total_rate that is present is taken as it is, even at 0; the single taxes are added up
    // only when the key is absent.
    if (summary.contains(QLatin1String("total_rate"))) {
        rate = numberOf(summary.value(QLatin1String("total_rate")));
    } else {
        for (const QJsonValue& tax : group.value(QLatin1String("taxes")).toArray())
            rate += numberOf(tax.toObject().value(QLatin1String("tax_rate")));
    }
    // Without a positive rate the tax text is empty, even for a group that has a name.
    if (rate <= 0)
        return {};
    const QString name = textOf(group.value(QLatin1String("name")));
    return (name.isEmpty() ? QString::number(rate, 'f', 0) + QStringLiteral("% GST") : name)
        + (type == QLatin1String("inclusive") ? QStringLiteral(" incl.") : QString());
}

QVariantList retailChips(const CartItem& line)
{
    QVariantList chips;
    const QString hsn = line.hsnSacCode.value_or(QString());
    if (!hsn.isEmpty())
        chips.append(QVariantMap { { QStringLiteral("text"), QStringLiteral("HSN ") + hsn },
            { QStringLiteral("kind"), QStringLiteral("hsn") } });
    const QString tax = taxText(line);
    if (!tax.isEmpty())
        chips.append(QVariantMap { { QStringLiteral("text"), tax }, { QStringLiteral("kind"), QStringLiteral("tax") } });
    return chips;
}

// Works out the shared values first, then fills the map under the keys the row reads. The outlet
// type is compared exactly, so it has to arrive in lower case. Optional fields get a neutral
// value: no kitchen status counts as not sent, and no employee name gives an empty served-by text.
QVariantMap describe(const CartItem& line, const Context& context)
{
    // A retail outlet gets the HSN and tax chips and loses the cooking instruction, which QSR mode
    // hides as well.
    const bool retail = CartPanelController::retailOutletTypes.contains(context.outletType);
    // A sweet box takes precedence over an open item: a line that is both is reported as a sweet
    // box only.
    const bool sweetBox = line.isSweetBox();
    QVariantList boxItems;
    for (const SweetBoxItem& item : line.sweetBoxItems())
        boxItems.append(QVariantMap { { QStringLiteral("name"), item.name },
            { QStringLiteral("qty"), item.formattedQty() } });
    const double packaging = line.sweetBoxPackagingCost();
    const QString instruction = textOf(line.customizations.value(QLatin1String("instruction")));
    const QString servedBy = line.servedByEmployeeName.value_or(QString());
    // Decides whether weightText is called at all; other lines get an empty text instead of the "0
    // g" that a missing weight would produce.
    const bool weighed = isWeightBased(line.customizations);

    return {
        { QStringLiteral("name"), line.name },
        { QStringLiteral("isReturn"), line.isReturn },
        { QStringLiteral("isSweetBox"), sweetBox },
        { QStringLiteral("isOpenItem"), line.isOpenItem && !sweetBox },
        { QStringLiteral("sentToKitchen"), line.kitchenStatus.value_or(0) > 0 },
        { QStringLiteral("spiceLevel"), line.spiceLevel },
        { QStringLiteral("isReward"), isRewardLine(line) },
        { QStringLiteral("quantityText"), smart(line.quantity) },
        { QStringLiteral("amountText"), context.currency + smart(line.totalPrice()) },
        { QStringLiteral("isWeighed"), weighed },
        { QStringLiteral("weightText"),
            weighed ? weightText(line.customizations, qint64(line.quantity)) : QString() },
        { QStringLiteral("rows"), customizationRows(line, context.currency) },
        { QStringLiteral("chips"), retail ? retailChips(line) : QVariantList() },
        { QStringLiteral("boxItems"), boxItems },
        { QStringLiteral("packagingText"),
            sweetBox && packaging > 0
                ? QStringLiteral("Packaging: ") + context.currency + QString::number(packaging, 'f', 0)
                : QString() },
        { QStringLiteral("showInstruction"), !retail && !context.qsrMode },
        { QStringLiteral("instruction"), instruction },
        { QStringLiteral("showServedBy"), context.outletType == QLatin1String("salon") },
        { QStringLiteral("servedByText"),
            servedBy.isEmpty() ? QString() : QStringLiteral("Served by: ") + servedBy },
    };
}

QString itemsViewQuantity(double quantity)
{
    QString text = QString::number(quantity, 'g', QLocale::FloatingPointShortest);
    // A whole number gets ".0" added. Text with an exponent, such as "1e+30", is left alone, as
    // the suffix would spoil it.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Builds the parts in a fixed order: weight, variations, extras, note, then the labelled keys.
// Handled keys are removed from a copy so that later steps do not show them again. An instruction
// "No onion" with size "Large" and crust "Thin" gives "Note: No onion • Large • Thin".
QString itemsViewSummary(const QJsonObject& customizations)
{
    if (customizations.isEmpty())
        return {};
    QJsonObject c = customizations;
    c.remove(QStringLiteral("offerName"));
    c.remove(QStringLiteral("isRewardItem"));
    QStringList parts;
    bool weightShown = false;

    // A box weight wins over weight and unitType, which are then not read. Its display text is
    // preferred to the raw value.
    const QString box = textOf(c.value(QLatin1String("boxWeight")));
    if (!box.isEmpty()) {
        const QString display = textOf(c.value(QLatin1String("boxWeightDisplay")));
        parts << QStringLiteral("Weight: ") + (display.isEmpty() ? box : display);
        for (const char* key : { "boxWeight", "boxWeightDisplay", "boxWeightVariationId" })
            c.remove(QLatin1String(key));
        weightShown = true;
    } else if (c.contains(QLatin1String("weight")) && c.contains(QLatin1String("unitType"))) {
        const QJsonValue unitType = c.value(QLatin1String("unitType"));
        const QString unit = unitType.isNull() ? QStringLiteral("kg") : textOf(unitType);
        // This is the weight as stored, not multiplied by the quantity as in weightText. With a
        // null unitType, 0.25 is formatted as "0.250" and shown as "0.25 kg". A weight of 0 adds
        // no part and leaves weightShown false, so a weight variation may still supply it.
        const double value = numberOf(c.value(QLatin1String("weight")));
        if (value > 0) {
            parts << trimDecimals(QString::number(value, 'f', 3)) + QLatin1Char(' ') + unit;
            weightShown = true;
        }
        c.remove(QStringLiteral("weight"));
        c.remove(QStringLiteral("unitType"));
    }

    if (c.value(QLatin1String("variations")).isArray()) {
        for (const QJsonValue& entry : c.value(QLatin1String("variations")).toArray()) {
            if (!entry.isObject())
                continue;
            const QString group = textOf(entry.toObject().value(QLatin1String("variation_name")));
            const QString name = textOf(entry.toObject().value(QLatin1String("name")));
            if (name.isEmpty())
                continue;
            // A variation without a group shows its bare name here, whereas addVariantRows drops
            // it.
            if (group.isEmpty()) {
                parts << name;
            } else if (group.contains(QLatin1String("weight"), Qt::CaseInsensitive)) {
                // One weight part per line, whichever key gave it first.
                if (!weightShown)
                    parts << (group.contains(QLatin1String("box"), Qt::CaseInsensitive)
                            ? QStringLiteral("Weight: ") + name
                            : group + QStringLiteral(": ") + name);
                // Set even when the part was skipped, so a second weight variation adds nothing.
                // Group "Box Weight" with name "1 kg" shows as "Weight: 1 kg", while "Net weight"
                // keeps its own group name.
                weightShown = true;
            } else {
                parts << group + QStringLiteral(": ") + name;
            }
        }
        c.remove(QStringLiteral("variations"));
    }

    // Remembered before the key is removed below, because the labelled loop must know that the
    // list was already handled.
    const bool extrasList = customizations.value(QLatin1String("extras")).isArray();
    if (extrasList) {
        QStringList names;
        // Objects without a name and entries that are neither object nor text are passed over.
        // Names stay whole: "Sauce: Garlic" is not cut to "Garlic" as in addModifierRows.
        for (const QJsonValue& entry : c.value(QLatin1String("extras")).toArray()) {
            if (entry.isObject() && !entry.toObject().value(QLatin1String("name")).isNull()
                && !entry.toObject().value(QLatin1String("name")).isUndefined())
                names << textOf(entry.toObject().value(QLatin1String("name")));
            else if (entry.isString())
                names << entry.toString();
        }
        if (!names.isEmpty())
            parts << QStringLiteral("Extras: ") + names.join(QStringLiteral(", "));
        c.remove(QStringLiteral("extras"));
    }

    const QString instruction = textOf(c.value(QLatin1String("instruction")));
    if (!instruction.isEmpty()) {
        parts << QStringLiteral("Note: ") + instruction;
        c.remove(QStringLiteral("instruction"));
    }

    // The order of this list is the order of the parts. The "extras" entry serves a value that is
    // not an array, such as plain text.
    const QList<QPair<const char*, QString>> labelled {
        { "size", QStringLiteral("Size") }, { "crust", QStringLiteral("Crust") },
        { "vegToppings", QStringLiteral("Veg Toppings") },
        { "nonVegToppings", QStringLiteral("Non-Veg Toppings") }, { "addons", QStringLiteral("Add-ons") },
        { "extras", QStringLiteral("Extras") }
    };
    for (const auto& [key, label] : labelled) {
        const QJsonValue value = c.value(QLatin1String(key));
        if (value.isNull() || value.isUndefined() || (extrasList && label == QLatin1String("Extras")))
            continue;
        QString text;
        // Array elements are joined into one part: "Onion" and "Corn" under vegToppings give "Veg
        // Toppings: Onion, Corn".
        if (value.isArray()) {
            QStringList elements;
            for (const QJsonValue& element : value.toArray())
                elements << textOf(element);
            text = elements.join(QStringLiteral(", "));
        } else {
            text = textOf(value);
        }
        // The literal text "null" counts as no value, like a real JSON null.
        if (text.isEmpty() || text == QLatin1String("null"))
            continue;
        // Size and crust show without their label, so "Large" stands alone.
        const bool bare = label == QLatin1String("Size") || label == QLatin1String("Crust");
        parts << (bare ? text : label + QStringLiteral(": ") + text);
    }
    return parts.join(QStringLiteral(" • "));
}
}
