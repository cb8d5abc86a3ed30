/*
 * Turns an offer into the texts, colours and flags that a card draws. OfferCardView::build picks
 * one of two layouts, a list of free items or a set of value rows, and then settles the header,
 * badge, message and button from whether the offer is applied or the best one. The OfferTypeStyle
 * lookups serve group headings and are not used by the card. Each type table has a default for
 * types it does not know.
 */
#include "OfferCardView.h"

#include "CartItem.h"
#include "MoneyRounding.h"

#include <QHash>

namespace {

// The pointers refer to string literals, which live as long as the program, so copies of this
// struct need no care.
struct OfferCardColors {
    const char* main;
    const char* dark;
};

OfferCardColors offerCardColors(const QString& type)
{
    static const QHash<QString, OfferCardColors> table {
        { QStringLiteral("percentage"), { "#2196F3", "#1976D2" } },
        { QStringLiteral("fixed_amount"), { "#4CAF50", "#388E3C" } },
        { QStringLiteral("minimum_order"), { "#9C27B0", "#7B1FA2" } },
        { QStringLiteral("bogo"), { "#FF9800", "#F57C00" } },
        { QStringLiteral("buy_x_get_y"), { "#E91E63", "#C2185B" } },
        { QStringLiteral("free_item"), { "#009688", "#00796B" } },
        { QStringLiteral("combo"), { "#3F51B5", "#303F9F" } },
        { QStringLiteral("category_discount"), { "#FFC107", "#FFA000" } },
        { QStringLiteral("first_order"), { "#F44336", "#D32F2F" } },
    };
    // In Qt's eight-digit form the alpha comes first, so #CCFF6F00 is the same orange at 80%
    // opacity (0xCC = 204 of 255).
    return table.value(type, { "#FF6F00", "#CCFF6F00" });
}

QString offerCardCount(qsizetype n, const char* word)
{
    // Gives "1 item" and "3 items". Zero would read "0 item", but both callers count a list
    // already known not to be empty.
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(word)).arg(n > 1 ? QStringLiteral("s") : QString());
}

QVariantMap offerCardRow(const QString& label, const QString& value, const char* color)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("color"), QLatin1String(color) } };
}

} // namespace

QString OfferCardView::money(double amount)
{
    // Rounded before it is formatted, so the card follows the rounding rule of MoneyRounding and
    // not that of the text conversion.
    return CartItem::currencyText(MoneyRounding::round(amount));
}

QVariantMap OfferCardView::build(const CartOffer& offer, bool isBestOffer, bool isApplied)
{
    const OfferCardColors colors = offerCardColors(offer.type);
    // Both the type and actual items are needed. A "bogo" offer without free items falls back to
    // value rows, and a "combo" with free items keeps its rows and gains a "Bonus Items" one.
    const bool freeItemsMode = !offer.freeItems.isEmpty()
        && (offer.type == QLatin1String("bogo") || offer.type == QLatin1String("buy_x_get_y")
            || offer.type == QLatin1String("free_item"));
    QVariantList freeLines;
    QVariantList rows;
    if (freeItemsMode) {
        for (const CartOfferFreeItem& item : offer.freeItems)
            freeLines.append(item.name + QLatin1Char(' ')
                + (item.quantity >= 2 ? QStringLiteral("x%1").arg(item.quantity) : QString()));
    } else {
        // One savings row at most: the type chooses its label and colour, not whether it appears.
        // Zero or negative savings give no row.
        if (offer.savingsAmount > 0) {
            if (offer.type == QLatin1String("combo"))
                rows.append(offerCardRow(QStringLiteral("Combo Savings"), money(offer.savingsAmount), "#3949AB"));
            else if (offer.type == QLatin1String("category_discount"))
                rows.append(offerCardRow(QStringLiteral("Category Discount"), money(offer.savingsAmount), "#FFB300"));
            else if (offer.type == QLatin1String("first_order"))
                rows.append(offerCardRow(QStringLiteral("Welcome Discount"), money(offer.savingsAmount), "#E53935"));
            else
                rows.append(offerCardRow(QStringLiteral("Discount Amount"), money(offer.savingsAmount), "#43A047"));
        }
        // Left out when it would repeat the row above: savings of 50 with a benefit of 50 show one
        // row, savings of 50 with a benefit of 80 show both.
        if (offer.totalBenefit > 0 && offer.totalBenefit != offer.savingsAmount)
            rows.append(offerCardRow(QStringLiteral("Total Value"), money(offer.totalBenefit), "#FF6F00"));
        if (!offer.freeItems.isEmpty())
            rows.append(offerCardRow(QStringLiteral("Bonus Items"), offerCardCount(offer.freeItems.size(), "item"), "#FB8C00"));
    }
    // A message that already contains the display text is hidden: "10% OFF" hides "Get 10% off
    // today", letter case aside. The empty test matters because every string contains the empty
    // one, which would hide every message.
    const bool redundant = freeItemsMode
        || (!offer.displayText.isEmpty() && offer.userMessage.toLower().contains(offer.displayText.toLower()));
    QString headerFrom = QLatin1String(colors.main);
    QString headerTo = QLatin1String(colors.dark);
    // Applied wins over best in the header, while the badge below prefers "BEST". An applied best
    // offer therefore has a green header, the "BEST" badge and a "Remove Offer" button.
    if (isApplied) {
        headerFrom = QStringLiteral("#66BB6A");
        headerTo = QStringLiteral("#43A047");
    } else if (isBestOffer) {
        headerFrom = QStringLiteral("#FF6F00");
        headerTo = QStringLiteral("#CCFF6F00");
    }
    // The keys are the contract with QML, so renaming one here breaks the card without a compile
    // error. mainColor and darkColor stay those of the type even when the header colours were
    // replaced.
    return {
        { QStringLiteral("id"), offer.id },
        { QStringLiteral("name"), offer.name },
        { QStringLiteral("type"), offer.type },
        { QStringLiteral("displayText"), offer.displayText },
        { QStringLiteral("mainColor"), QLatin1String(colors.main) },
        { QStringLiteral("darkColor"), QLatin1String(colors.dark) },
        { QStringLiteral("headerFrom"), headerFrom },
        { QStringLiteral("headerTo"), headerTo },
        { QStringLiteral("badge"),
            isBestOffer ? QStringLiteral("BEST") : (isApplied ? QStringLiteral("APPLIED") : QString()) },
        { QStringLiteral("freeItemsMode"), freeItemsMode },
        { QStringLiteral("youGet"), freeItemsMode ? offerCardCount(offer.freeItems.size(), "free item") : QString() },
        { QStringLiteral("freeLines"), freeLines },
        { QStringLiteral("rows"), rows },
        { QStringLiteral("showMessage"), !offer.userMessage.isEmpty() && !redundant },
        { QStringLiteral("userMessage"), offer.userMessage },
        { QStringLiteral("applied"), isApplied },
        { QStringLiteral("best"), isBestOffer },
        { QStringLiteral("actionText"), isApplied ? QStringLiteral("Remove Offer") : QStringLiteral("Apply Offer") },
    };
}

QString OfferTypeStyle::displayName(const QString& type)
{
    // Keys match exactly, so a new type, or one in other letter case, lands under "Special Offers"
    // until it is added here.
    static const QHash<QString, QString> names {
        { QStringLiteral("percentage"), QStringLiteral("Percentage Discounts") },
        { QStringLiteral("fixed_amount"), QStringLiteral("Fixed Amount Discounts") },
        { QStringLiteral("minimum_order"), QStringLiteral("Minimum Order Offers") },
        { QStringLiteral("bogo"), QStringLiteral("Buy One Get One") },
        { QStringLiteral("buy_x_get_y"), QStringLiteral("Buy X Get Y") },
        { QStringLiteral("free_item"), QStringLiteral("Free Items") },
        { QStringLiteral("combo"), QStringLiteral("Combo Offers") },
        { QStringLiteral("category_discount"), QStringLiteral("Category Discounts") },
        { QStringLiteral("first_order"), QStringLiteral("First Order Offers") },
    };
    return names.value(type, QStringLiteral("Special Offers"));
}

QString OfferTypeStyle::color(const QString& type)
{
    // Deliberately not merged with the card's table, since the two disagree: "free_item" is teal
    // on the card and amber here, "category_discount" the other way round.
    static const QHash<QString, QString> colors {
        { QStringLiteral("percentage"), QStringLiteral("#1E88E5") },
        { QStringLiteral("fixed_amount"), QStringLiteral("#43A047") },
        { QStringLiteral("minimum_order"), QStringLiteral("#8E24AA") },
        { QStringLiteral("bogo"), QStringLiteral("#FB8C00") },
        { QStringLiteral("buy_x_get_y"), QStringLiteral("#D81B60") },
        { QStringLiteral("free_item"), QStringLiteral("#FFB300") },
        { QStringLiteral("combo"), QStringLiteral("#3949AB") },
        { QStringLiteral("category_discount"), QStringLiteral("#00897B") },
        { QStringLiteral("first_order"), QStringLiteral("#E53935") },
    };
    return colors.value(type, QStringLiteral("#616161")); // light theme's grey
}
