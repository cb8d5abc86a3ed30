/*
 * Composes a box of sweets from catalogue products, prices it and puts it in the cart as a single
 * line. load() must run first: it fetches the open-item id that confirm() needs, prepares the
 * categories, copies in the line being edited and loads the first product list. The editing
 * methods then change m_items and the price texts and emit changed(), on which the views re-read
 * their rows and totals. Amounts are computed from that state on request, so no stored total can
 * go stale. confirm() builds the cart line and swaps it for the edited one.
 */
#include "SweetBoxComposerController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "MoneyRounding.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
// The order is a ranking: load() preselects a category matching the earliest word it can find
// here.
const QStringList kSweetKeywords { QStringLiteral("sweet"), QStringLiteral("mithai"),
    QStringLiteral("dessert"), QStringLiteral("bakery"), QStringLiteral("candy"),
    QStringLiteral("confection"), QStringLiteral("halwa"), QStringLiteral("barfi"),
    QStringLiteral("laddoo"), QStringLiteral("chocolate"), QStringLiteral("dry fruit"),
    QStringLiteral("dryfruit") };
const QString kAssorted = QStringLiteral("Assorted Box");

// The tolerance absorbs binary rounding: ten steps of 0.1 add up to slightly less than 1 and must
// still count as whole.
bool whole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9;
}

bool isSweet(const QString& name)
{
    const QString lower = name.toLower();
    return std::any_of(kSweetKeywords.cbegin(), kSweetKeywords.cend(),
        [&lower](const QString& k) { return lower.contains(k); });
}

// Unreadable or blank text counts as 0. An empty packaging field therefore costs nothing, and a
// bad quantity is turned away by updateQty().
double number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}
}

SweetBoxComposerController::SweetBoxComposerController(
    SweetBoxSource* source, std::optional<CartItem> editing, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_editing(std::move(editing))
{
}

// Whole quantities lose their decimals and others keep one: 2.0 gives "2" and 1.26 gives "1.3".
QString SweetBoxComposerController::formatQty(double qty)
{
    return whole(qty) ? QString::number(qint64(std::round(qty))) : QString::number(qty, 'f', 1);
}

QString SweetBoxComposerController::formatPrice(double amount)
{
    return MoneyRounding::shortText(amount);
}

// A step is the same weight in either unit, 100 g or 0.1 kg; any other unit is counted in ones.
double SweetBoxComposerController::step(const QString& unit)
{
    if (unit == QLatin1String("g"))
        return 100;
    return unit == QLatin1String("kg") ? 0.1 : 1;
}

QCoro::Task<> SweetBoxComposerController::load()
{
    // The controller can be destroyed while a read is pending, so self is checked after each await
    // before a member is touched.
    QPointer<SweetBoxComposerController> self(this);
    if (!m_source)
        co_return;
    const std::optional<qint64> openItem = co_await m_source->openItemId();
    if (!self)
        co_return;
    if (openItem)
        m_openItemId = QString::number(*openItem);
    std::optional<QList<SweetBoxCategory>> stored = co_await m_source->storedCategories();
    if (!self)
        co_return;
    QList<SweetBoxCategory> categories;
    if (!stored) {
        qWarning() << kTag << "categories could not be read";
    } else {
        categories = *stored;
        qInfo() << kTag << "store returned" << categories.size() << "categories";
    }
    // The menu is a fallback for a store that was read and found empty. A failed read leaves the
    // list empty.
    if (stored && categories.isEmpty()) {
        qInfo() << kTag << "using the menu's categories";
        for (const auto& [id, name] : m_source->menuCategories()) {
            if (id.isEmpty() || id == QLatin1String("0"))
                continue;
            // Text that is not a number converts to 0 and is skipped like a real 0, because ids
            // are numeric from here on.
            const qint64 numeric = id.toLongLong();
            if (numeric == 0)
                continue;
            qInfo() << kTag << "category" << numeric << name;
            categories.append({ numeric, name });
        }
    }
    // The flat price of a fixed-price line includes packaging, while m_fixedPrice must not, since
    // boxTotal() adds packaging again. A line at 25 with packaging 5 is shown as "20.00" and
    // totals 25 once more.
    if (m_editing) {
        m_name = m_editing->sweetBoxName();
        m_fixed = m_editing->sweetBoxIsFixedPrice();
        const double packaging = m_editing->sweetBoxPackagingCost();
        // Two decimals, so confirming unchanged keeps the price.
        if (m_fixed)
            m_fixedPrice = QString::number(number(m_editing->flatPrice) - packaging, 'f', 2);
        m_packaging = QString::number(packaging, 'f', 2);
        m_items = m_editing->sweetBoxItems();
    } else {
        m_name = kAssorted;
    }
    // Catch-all entries are dropped whether they come from the store or the menu, so they can
    // neither be listed nor preselected.
    categories.erase(std::remove_if(categories.begin(), categories.end(),
                         [](const SweetBoxCategory& c) {
                             const QString n = c.name.trimmed().toLower();
                             return c.id == 0 || n == QLatin1String("all items")
                                 || n == QLatin1String("all");
                         }),
        categories.end());
    // Sweet categories come first, and names are ordered within each of the two groups. The name
    // comparison is case-sensitive, so capitals sort before small letters.
    std::stable_sort(categories.begin(), categories.end(),
        [](const SweetBoxCategory& a, const SweetBoxCategory& b) {
            const bool sa = isSweet(a.name), sb = isSweet(b.name);
            if (sa != sb)
                return sa;
            return a.name < b.name;
        });
    // The outer loop runs over the keywords, so their rank beats the list order. With "Bakery" and
    // "Mithai" the list starts with Bakery, yet Mithai is selected because its keyword ranks
    // higher. Without a match the first category is taken.
    std::optional<qint64> first;
    for (const QString& keyword : kSweetKeywords) {
        const auto hit = std::find_if(categories.cbegin(), categories.cend(),
            [&keyword](const SweetBoxCategory& c) { return c.name.toLower().contains(keyword); });
        if (hit != categories.cend()) {
            first = hit->id;
            break;
        }
    }
    if (!first && !categories.isEmpty())
        first = categories.first().id;
    // m_selected has to be set before loadProducts(), which discards a result whose category
    // differs from it. m_loading is cleared first too, so the categories can show while the
    // products are still being read. With no category at all, both sides are empty and compare
    // equal, and products of every category are asked for.
    m_categories = categories;
    m_selected = first;
    m_loading = false;
    emit changed();
    co_await loadProducts(first);
}

// Reads one category's products into m_products, announcing both the start and the end of the
// read. A failed read is logged and leaves the previous list in place.
QCoro::Task<> SweetBoxComposerController::loadProducts(std::optional<qint64> categoryId)
{
    QPointer<SweetBoxComposerController> self(this);
    m_loadingProducts = true;
    emit changed();
    std::optional<QList<SweetBoxProduct>> products = co_await m_source->products(categoryId);
    if (!self)
        co_return;
    m_loadingProducts = false;
    if (!products) {
        qWarning() << kTag << "products could not be read";
    } else if (categoryId == m_selected) {
        // A load for an earlier choice never replaces the newer one's list.
        m_products.clear();
        // Open-item products are kept out of the choice; such a product's id serves as the carrier
        // of the finished box.
        for (const SweetBoxProduct& p : *products) {
            if (!p.openItem)
                m_products.append(p);
        }
    }
    emit changed();
}

QCoro::Task<> SweetBoxComposerController::selectCategory(qint64 id)
{
    // Choosing the current category again neither reloads nor clears the search.
    if (m_selected == id)
        co_return;
    m_search.clear();
    m_selected = id;
    co_await loadProducts(id);
}

QString SweetBoxComposerController::title() const
{
    return m_editing ? QStringLiteral("Edit Assorted Sweet Box")
                     : QStringLiteral("Create Assorted Sweet Box");
}

QString SweetBoxComposerController::confirmText() const
{
    return m_editing ? QStringLiteral("Update Box") : QStringLiteral("Add Box to Cart");
}

QVariantList SweetBoxComposerController::categoryRows() const
{
    QVariantList rows;
    for (const SweetBoxCategory& c : m_categories)
        rows << QVariantMap { { QStringLiteral("id"), c.id }, { QStringLiteral("name"), c.name },
            { QStringLiteral("selected"), m_selected == c.id } };
    return rows;
}

// Matches the trimmed search text anywhere in the name, ignoring case. productRows() and
// addProduct(int) both go through here, so a row's index finds the same product as long as the
// search and the product list are unchanged.
QList<SweetBoxProduct> SweetBoxComposerController::filteredProducts() const
{
    const QString needle = m_search.trimmed().toLower();
    if (needle.isEmpty())
        return m_products;
    QList<SweetBoxProduct> out;
    for (const SweetBoxProduct& p : m_products) {
        if (p.name.toLower().contains(needle))
            out.append(p);
    }
    return out;
}

QVariantList SweetBoxComposerController::productRows() const
{
    QVariantList rows;
    const QString symbol = AppConfig::currencySymbol();
    for (const SweetBoxProduct& p : filteredProducts()) {
        const QString key = QString::number(p.id);
        // Box lines hold the product id as text, hence the converted key; a line without an id
        // never matches.
        const bool added = std::any_of(m_items.cbegin(), m_items.cend(),
            [&key](const SweetBoxItem& i) { return i.itemId == key; });
        // A weight product with no unit recorded is labelled per gram, in line with how
        // addProduct() prices it.
        const QString unit = p.weightBased ? p.weightUnit.value_or(QStringLiteral("g")) : QStringLiteral("pc");
        rows << QVariantMap { { QStringLiteral("id"), p.id }, { QStringLiteral("name"), p.name },
            { QStringLiteral("priceText"), symbol + formatPrice(p.basePrice) + QStringLiteral(" / ") + unit },
            { QStringLiteral("added"), added } };
    }
    return rows;
}

QVariantList SweetBoxComposerController::boxRows() const
{
    QVariantList rows;
    const QString symbol = AppConfig::currencySymbol();
    for (const SweetBoxItem& i : m_items)
        // "id" names the row for the list; a line read back without an id goes by its name.
        rows << QVariantMap { { QStringLiteral("id"), i.itemId.value_or(QStringLiteral("name:") + i.name) },
            { QStringLiteral("name"), i.name },
            { QStringLiteral("qtyText"), formatQty(i.qty) }, { QStringLiteral("unit"), i.unit },
            { QStringLiteral("amountText"), symbol + formatPrice(i.qty * i.unitPrice) } };
    return rows;
}

QString SweetBoxComposerController::contentsTitle() const
{
    if (m_items.isEmpty())
        return QStringLiteral("Box Contents");
    const qsizetype n = m_items.size();
    return QStringLiteral("Box Contents %1 item%2").arg(n).arg(n == 1 ? "" : "s");
}

void SweetBoxComposerController::setName(const QString& name)
{
    m_name = name;
    emit changed();
}

void SweetBoxComposerController::setSearchText(const QString& text)
{
    m_search = text;
    emit changed();
}

void SweetBoxComposerController::setPackagingText(const QString& text)
{
    m_packaging = text;
    emit changed();
}

void SweetBoxComposerController::setFixedPriceText(const QString& text)
{
    m_fixedPrice = text;
    emit changed();
}

void SweetBoxComposerController::setFixedPrice(bool fixed)
{
    m_fixed = fixed;
    emit changed();
}

// Parsed from the typed text on each call, so the field can hold half-typed input without breaking
// the total.
double SweetBoxComposerController::packagingCost() const
{
    return number(m_packaging);
}

double SweetBoxComposerController::itemsTotal() const
{
    double sum = 0;
    for (const SweetBoxItem& i : m_items)
        sum += i.qty * i.unitPrice;
    return sum;
}

// In fixed mode the items do not count towards the price. Items worth 120 with a fixed price of
// 100 and packaging 10 total 110; priced automatically they total 130.
double SweetBoxComposerController::boxTotal() const
{
    return m_fixed ? number(m_fixedPrice) + packagingCost() : itemsTotal() + packagingCost();
}

QString SweetBoxComposerController::totalText() const
{
    return AppConfig::currencySymbol() + formatPrice(boxTotal());
}

// The index refers to the filtered list, not to m_products; one out of range is ignored.
void SweetBoxComposerController::addProduct(int filteredIndex)
{
    const QList<SweetBoxProduct> list = filteredProducts();
    if (filteredIndex >= 0 && filteredIndex < list.size())
        addProduct(list.at(filteredIndex));
}

// A product has at most one line added through here: adding it again raises that line by one step
// of its current unit, so a line switched to kg grows by 0.1 and not by 100.
void SweetBoxComposerController::addProduct(const SweetBoxProduct& product)
{
    const QString key = QString::number(product.id);
    for (SweetBoxItem& i : m_items) {
        if (i.itemId == key) {
            i.qty += step(i.unit);
            emit changed();
            return;
        }
    }
    SweetBoxItem item;
    item.itemId = key;
    item.name = product.name;
    if (product.weightBased) {
        item.unit = QStringLiteral("g");
        item.qty = 100;
        // Weight lines start in grams, so unitPrice must be per gram: 800 per kg becomes 0.8, and
        // the first 100 g cost 80. With any other unit the base price is taken as the price of one
        // gram.
        item.unitPrice = product.weightUnit == QLatin1String("kg") ? product.basePrice / 1000
                                                                   : product.basePrice;
    } else {
        item.unit = QStringLiteral("pcs");
        item.qty = 1;
        item.unitPrice = product.basePrice;
    }
    m_items.append(item);
    emit changed();
}

// The step buttons and the quantity dialog all pass through this check. Quantities of 0 or less
// are refused, so decreasing a line of 1 pcs changes nothing; a line leaves the box only through
// removeItem().
void SweetBoxComposerController::updateQty(int index, double qty)
{
    if (index < 0 || index >= m_items.size() || qty <= 0)
        return;
    m_items[index].qty = qty;
    emit changed();
}

void SweetBoxComposerController::increase(int index)
{
    if (index >= 0 && index < m_items.size())
        updateQty(index, m_items[index].qty + step(m_items[index].unit));
}

void SweetBoxComposerController::decrease(int index)
{
    if (index >= 0 && index < m_items.size())
        updateQty(index, m_items[index].qty - step(m_items[index].unit));
}

// Quantity and unit price are scaled in opposite directions, so the line's amount stays the same:
// 500 g at 0.8 becomes 0.5 kg at 800, both 400. For any other pair of units only the label
// changes.
void SweetBoxComposerController::setUnit(int index, const QString& unit)
{
    if (index < 0 || index >= m_items.size())
        return;
    SweetBoxItem& i = m_items[index];
    if (i.unit == QLatin1String("g") && unit == QLatin1String("kg")) {
        i.qty /= 1000;
        i.unitPrice *= 1000;
    } else if (i.unit == QLatin1String("kg") && unit == QLatin1String("g")) {
        i.qty *= 1000;
        i.unitPrice /= 1000;
    }
    i.unit = unit;
    emit changed();
}

void SweetBoxComposerController::setQuantityText(int index, const QString& text)
{
    updateQty(index, number(text));
}

// Gives the dialog its starting text, rounded as in the box rows; an index out of range gives an
// empty text.
QString SweetBoxComposerController::quantityTextOf(int index) const
{
    return index >= 0 && index < m_items.size() ? formatQty(m_items[index].qty) : QString();
}

void SweetBoxComposerController::removeItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    emit changed();
}

// Both checks come before the cart is touched, so a false return leaves the cart and the composer
// as they were.
bool SweetBoxComposerController::confirm()
{
    if (m_items.isEmpty()) {
        AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Empty Box"),
            QStringLiteral("Please add at least one item to the box."), AppSnackbar::displayMs);
        return false;
    }
    // The cart line is built on the open item's id, which stays unset when load() could not get
    // one.
    if (!m_openItemId) {
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Not Configured"),
            QStringLiteral("Open item is not configured. Please sync your menu and try again."),
            AppSnackbar::displayMs);
        return false;
    }
    // A name of blanks only falls back to the default box name.
    const QString name = m_name.trimmed().isEmpty() ? kAssorted : m_name.trimmed();
    const CartItem line = CartItem::fromSweetBox(
        name, m_fixed, m_items, *m_openItemId, packagingCost(), boxTotal());
    // When editing, the old line is taken out by its original id and customizations before the new
    // one goes in, so the box is replaced and not added a second time.
    if (m_source) {
        if (m_editing)
            m_source->removeFromCart(m_editing->id, m_editing->customizations);
        m_source->addSweetBoxToCart(line);
    }
    emit closeRequested();
    return true;
}
