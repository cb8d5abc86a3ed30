.pragma library

// The glyphs of the offers panel and its cards. "category_discount" and
// codes outside the table share the general offer glyph.
const general = "\u{1F3F7}"
const best = "\u2B50"
const applied = "\u2714"
const close = "\u2715"
const cardCombo = "\u{1F371}"
const discount = "\u{1F4B8}"
const delivery = "\u{1F69A}"
const recommendation = "\u{1F4A1}"
const coupon = "\u{1F39F}"
const info = "\u2139"

const byType = {
    "percentage": "\u0025",
    "fixed_amount": "\u{1F4B5}",
    "minimum_order": "\u{1F6D2}",
    "bogo": "\u{1F381}",
    "buy_x_get_y": "\u{1F6CD}",
    "free_item": "\u{1F380}",
    "combo": "\u{1F37D}",
    "first_order": "\u{1F44B}"
}

// The panel's glyph of a type code.
function forType(type) {
    return byType[type] ?? general
}

// A card's glyph: "free_item" shows the "buy_x_get_y" glyph and "combo"
// the card's own combo glyph.
function forCard(type) {
    if (type === "free_item")
        return byType["buy_x_get_y"]
    if (type === "combo")
        return cardCombo
    return forType(type)
}

// A savings row's glyph by its label.
function forRow(label) {
    if (label === "Combo Savings")
        return cardCombo
    if (label === "Category Discount")
        return general
    if (label === "Welcome Discount")
        return byType["first_order"]
    if (label === "Total Value")
        return byType["free_item"]
    if (label === "Bonus Items" || label === "You Get")
        return byType["buy_x_get_y"]
    return discount
}

function forRecommendation(type) {
    if (type === "free_delivery")
        return delivery
    if (type === "combo")
        return byType["combo"]
    if (type === "volume_discount")
        return byType["minimum_order"]
    return recommendation
}
