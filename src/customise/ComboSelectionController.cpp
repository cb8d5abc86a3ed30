/*
 * Keeps the options picked in each group of a combo product, as indexes into that group's option
 * list. toggleOption() changes the picks and emits changed(); the rows, hints and button text are
 * worked out afresh from the picks and the product's JSON at each call. result() turns the picks
 * into JSON, which serves both the price on the button and the confirmed() signal.
 */
#include "ComboSelectionController.h"

#include "AppConfig.h"

ComboSelectionController::ComboSelectionController(Product product, QObject* parent)
    : QObject(parent)
    , m_product(std::move(product))
{
    // One empty pick list per group. Group indexes throughout run over this list, so its size must
    // stay equal to the number of combo groups.
    m_selected.resize(m_product.comboGroups.size());
}

std::optional<double> ComboSelectionController::toDouble(const QJsonValue& value)
{
    // Absent, null and unreadable values give nullopt, so each caller sets its own default: 1 for
    // the limits and the quantity, 0 for the extra price. Numbers sent as text are read, so "2.50"
    // gives 2.5.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double d = value.toVariant().toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QJsonArray ComboSelectionController::options(int index) const
{
    return group(index).value(QLatin1String("options")).toArray();
}

int ComboSelectionController::minSelect(int index) const
{
    // Without a readable "min_select" one pick is needed; an explicit 0 makes the group valid with
    // none. A fraction is cut off, so 1.9 counts as 1.
    return int(toDouble(group(index).value(QLatin1String("min_select"))).value_or(1));
}

int ComboSelectionController::maxSelect(int index) const
{
    // The default of 1 makes a group without a readable "max_select" a single choice.
    return int(toDouble(group(index).value(QLatin1String("max_select"))).value_or(1));
}

bool ComboSelectionController::groupValid(int index) const
{
    // Only the lower limit is tested here; toggleOption() keeps the upper one as picks are made.
    return m_selected.at(index).size() >= minSelect(index);
}

bool ComboSelectionController::allGroupsValid() const
{
    // A product without groups passes, as there is nothing to complete.
    for (int i = 0; i < m_selected.size(); ++i) {
        if (!groupValid(i))
            return false;
    }
    return true;
}

QString ComboSelectionController::buttonText() const
{
    if (!allGroupsValid())
        return QStringLiteral("Complete Your Selection");
    // Priced from the same JSON that confirm() sends, so the button and the confirmed selection
    // rest on the same picks.
    return QStringLiteral("Add to Cart  ·  ") + AppConfig::currencySymbol()
        + QString::number(m_product.comboPrice(result()), 'f', 2);
}

QString ComboSelectionController::hint(int index) const
{
    const int min = minSelect(index);
    const int max = maxSelect(index);
    // Limits 2 and 2 give "Select 2"; limits 1 and 3 with two picks give "Select 1–3  ·  2
    // selected".
    QString text = min == max ? QStringLiteral("Select %1").arg(min)
                              : QStringLiteral("Select %1–%2").arg(min).arg(max);
    if (const qsizetype count = m_selected.at(index).size(); count > 0)
        text += QStringLiteral("  ·  %1 selected").arg(count);
    return text;
}

namespace {
QString labelOf(const QJsonObject& option)
{
    // result() sends this label as "item_name", so the confirmed selection carries the name that
    // was shown.
    const QString display = option.value(QLatin1String("display_label")).toVariant().toString();
    return display.isEmpty() ? option.value(QLatin1String("item_name")).toVariant().toString()
                             : display;
}
}

QVariantList ComboSelectionController::groupRows() const
{
    QVariantList rows;
    for (int g = 0; g < m_selected.size(); ++g) {
        const QJsonObject record = group(g);
        const int max = maxSelect(g);
        // In a full group the options not chosen are dimmed, as toggleOption() would ignore them.
        // A single-choice group is left undimmed, because another option there replaces the pick.
        const bool full = m_selected.at(g).size() >= max;
        QVariantList optionRows;
        const QJsonArray list = options(g);
        for (int o = 0; o < list.size(); ++o) {
            const QJsonObject option = list.at(o).toObject();
            const bool chosen = m_selected.at(g).contains(o);
            const double surcharge
                = toDouble(option.value(QLatin1String("extra_price"))).value_or(0);
            optionRows.append(QVariantMap { { QStringLiteral("label"), labelOf(option) },
                { QStringLiteral("variation"),
                    option.value(QLatin1String("variation_name")).toVariant().toString() },
                { QStringLiteral("surcharge"),
                    surcharge > 0 ? QStringLiteral("+") + AppConfig::currencySymbol()
                            + QString::number(surcharge, 'f', 2)
                                  : QString() },
                { QStringLiteral("chosen"), chosen },
                { QStringLiteral("dimmed"), max != 1 && full && !chosen } });
        }
        // The alert waits for a first pick: with a minimum of 2, one pick raises it, none does
        // not.
        const qsizetype count = m_selected.at(g).size();
        rows.append(QVariantMap {
            { QStringLiteral("name"), record.value(QLatin1String("name")).toVariant().toString() },
            { QStringLiteral("required"), record.value(QLatin1String("is_required")) == QJsonValue(true) },
            { QStringLiteral("hint"), hint(g) },
            { QStringLiteral("hintAlert"), count > 0 && count < minSelect(g) },
            { QStringLiteral("radio"), max == 1 }, { QStringLiteral("options"), optionRows } });
    }
    return rows;
}

void ComboSelectionController::toggleOption(int g, int option)
{
    // Keeps out-of-range indexes out of the picks, since result() later uses them to look up
    // options.
    if (g < 0 || g >= m_selected.size() || option < 0 || option >= options(g).size())
        return;
    QList<int>& picked = m_selected[g];
    // Removal comes first, so a pick can be taken back even in a full group or a single-choice
    // one. With a maximum of 2 and picks 0 and 2, option 1 is ignored without a signal, while
    // option 0 leaves just 2.
    if (picked.contains(option))
        picked.removeAll(option);
    else if (maxSelect(g) == 1)
        picked = { option };
    else if (picked.size() >= maxSelect(g))
        return;
    else
        picked.append(option);
    emit changed();
}

QJsonArray ComboSelectionController::result() const
{
    QJsonArray out;
    // A group without picks is still written, with an empty "selections", so the output has one
    // entry per group in group order.
    for (int g = 0; g < m_selected.size(); ++g) {
        const QJsonObject record = group(g);
        const QJsonArray list = options(g);
        QJsonArray selections;
        // Selections follow the order of picking, not that of the option list.
        for (int o : m_selected.at(g)) {
            const QJsonObject option = list.at(o).toObject();
            // Inserting an undefined value into a QJsonObject drops the key, so null is put in its
            // place to keep the key present.
            const auto orNull = [&option](const char* key) {
                const QJsonValue v = option.value(QLatin1String(key));
                return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
            };
            selections.append(QJsonObject { { QStringLiteral("item_id"), orNull("item_id") },
                { QStringLiteral("item_name"), labelOf(option) },
                { QStringLiteral("variation_id"), orNull("variation_id") },
                { QStringLiteral("variation_name"), orNull("variation_name") },
                { QStringLiteral("quantity"),
                    toDouble(option.value(QLatin1String("quantity"))).value_or(1) },
                { QStringLiteral("extra_price"),
                    toDouble(option.value(QLatin1String("extra_price"))).value_or(0) } });
        }
        const QJsonValue id = record.value(QLatin1String("id"));
        out.append(QJsonObject {
            { QStringLiteral("group_id"), id.isUndefined() ? QJsonValue(QJsonValue::Null) : id },
            { QStringLiteral("group_name"), record.value(QLatin1String("name")) },
            { QStringLiteral("selections"), selections } });
    }
    return out;
}

void ComboSelectionController::confirm()
{
    // An incomplete choice emits nothing, whatever state the button is in.
    if (!allGroupsValid())
        return;
    emit confirmed(result());
}
