/*
 * Finds products by scanned code through four hashes: barcode, PLU text, PLU number and PLU stem.
 * add and remove both derive their keys from keysOf, so a product leaves by the same keys it came
 * in by. Each key's holders are kept sorted by place, which makes the front one the first match in
 * All Items order.
 */
#include "MenuScanCodes.h"

#include "CatalogueStore.h"

#include <algorithm>

// Ids settle equal sort orders and names, so two different products never tie and the order of
// holders does not depend on when they were added.
bool MenuScanCodes::before(const Place& a, const Place& b)
{
    if (a.sortOrder != b.sortOrder || a.name != b.name)
        return CatalogueStore::sortsBefore(a.sortOrder, a.name, b.sortOrder, b.name);
    return a.id < b.id;
}

QString MenuScanCodes::pluWithoutSpaces(const QString& text)
{
    // Text without white space, the usual case for a scan, is returned without building a new
    // string.
    for (QChar c : text) {
        if (c.isSpace()) {
            QString out;
            out.reserve(text.size());
            for (QChar k : text) {
                if (!k.isSpace())
                    out.append(k);
            }
            return out;
        }
    }
    return text;
}

// A PLU, not a general number: the locale-aware reader costs more than the
// look-up itself.
std::optional<qint64> MenuScanCodes::pluNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    int significant = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        // Leading zeros are not counted: "00420" has three significant digits and gives 420, and
        // "000" gives 0. Eighteen digits always fit a qint64, while nineteen may overflow it.
        if (value > 0 || u != u'0') {
            if (++significant > 18)
                return std::nullopt;
            value = value * 10 + (u - u'0');
        }
    }
    return value;
}

// "4200" gives "42", and text of zeros alone gives an empty view. The view points into the text
// passed in, so it must not outlive it.
QStringView MenuScanCodes::pluWithoutTrailingZeros(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char('0'))
        --end;
    return text.left(end);
}

// A PLU of "04 20" yields the text "0420", the number 420 and the stem "042". "0000" has the
// number 0 but no stem, and "42A" has no number.
MenuScanCodes::Keys MenuScanCodes::keysOf(const Product& product)
{
    Keys keys;
    keys.barcode = product.barcode;
    if (product.pluCode)
        keys.plu = pluWithoutSpaces(*product.pluCode);
    if (!keys.plu.isEmpty()) {
        keys.pluNumber = pluNumber(keys.plu);
        keys.pluStem = pluWithoutTrailingZeros(keys.plu).toString();
    }
    return keys;
}

void MenuScanCodes::insertHolder(Holders& holders, const Place& place, const ProductPtr& product)
{
    const auto at = std::upper_bound(holders.begin(), holders.end(), place,
        [](const Place& p, const Holder& h) { return before(p, h.place); });
    holders.insert(at, Holder { place, product });
}

template <typename Key>
void MenuScanCodes::removeHolder(QHash<Key, Holders>& hash, const Key& key, qint64 id)
{
    const auto it = hash.find(key);
    if (it == hash.end())
        return;
    Holders& holders = it.value();
    holders.erase(std::remove_if(holders.begin(), holders.end(),
                      [id](const Holder& h) { return h.place.id == id; }),
        holders.end());
    // Dropping the emptied key keeps codes no longer in use from piling up as products change.
    if (holders.empty())
        hash.erase(it);
}

// The pointer leads into the hash and holds only until the hash is next changed.
template <typename Key>
const MenuScanCodes::Holder* MenuScanCodes::first(const QHash<Key, Holders>& hash, const Key& key)
{
    const auto it = hash.constFind(key);
    return it == hash.constEnd() || it->empty() ? nullptr : &it->front();
}

void MenuScanCodes::reserve(qsizetype products)
{
    m_barcodes.reserve(products);
    m_plus.reserve(products);
    m_pluNumbers.reserve(products);
    m_pluStems.reserve(products);
}

void MenuScanCodes::add(const Place& place, const ProductPtr& product)
{
    if (!product)
        return;
    const Keys keys = keysOf(*product);
    if (keys.barcode)
        insertHolder(m_barcodes[*keys.barcode], place, product);
    if (!keys.plu.isEmpty())
        insertHolder(m_plus[keys.plu], place, product);
    if (keys.pluNumber)
        insertHolder(m_pluNumbers[*keys.pluNumber], place, product);
    if (!keys.pluStem.isEmpty())
        insertHolder(m_pluStems[keys.pluStem], place, product);
    // Counts products, not codes: one without any code counts too.
    ++m_size;
}

// Needs the product as it was added. With a changed PLU the keys would differ, and the old holders
// would stay behind. The count drops whether or not a holder was found, so call it once per add.
void MenuScanCodes::remove(const Place& place, const Product& product)
{
    const Keys keys = keysOf(product);
    if (keys.barcode)
        removeHolder(m_barcodes, *keys.barcode, place.id);
    if (!keys.plu.isEmpty())
        removeHolder(m_plus, keys.plu, place.id);
    if (keys.pluNumber)
        removeHolder(m_pluNumbers, *keys.pluNumber, place.id);
    if (!keys.pluStem.isEmpty())
        removeHolder(m_pluStems, keys.pluStem, place.id);
    --m_size;
}

MenuScanCodes::ProductPtr MenuScanCodes::firstWithBarcode(const QString& code) const
{
    const Holder* h = first(m_barcodes, code);
    return h ? h->product : nullptr;
}

// Looks the text up as given. Stored PLUs have lost their white space, so pass it through
// pluWithoutSpaces first.
MenuScanCodes::ProductPtr MenuScanCodes::firstWithPlu(const QString& plu) const
{
    const Holder* h = plu.isEmpty() ? nullptr : first(m_plus, plu);
    return h ? h->product : nullptr;
}

MenuScanCodes::ProductPtr MenuScanCodes::firstWithAnyPlu(const QStringList& plus) const
{
    const Holder* best = nullptr;
    for (const QString& plu : plus) {
        const Holder* h = plu.isEmpty() ? nullptr : first(m_plus, plu);
        // Each list's front is its earliest holder, so comparing the fronts is enough, and the
        // order of the PLUs passed in does not matter.
        if (h && (!best || before(h->place, best->place)))
            best = h;
    }
    return best ? best->product : nullptr;
}

// "420" and "0420" share the number 420; the product placed earlier in All Items is returned.
MenuScanCodes::ProductPtr MenuScanCodes::firstWithPluNumber(qint64 number) const
{
    const Holder* h = first(m_pluNumbers, number);
    return h ? h->product : nullptr;
}

// The stem must already be without trailing zeros: "42" finds the PLUs "42", "420" and "4200", but
// "420" finds nothing.
QList<MenuScanCodes::ProductPtr> MenuScanCodes::withPluStem(const QString& stem) const
{
    QList<ProductPtr> out;
    const auto it = m_pluStems.constFind(stem);
    if (it == m_pluStems.constEnd())
        return out;
    out.reserve(it->size());
    for (const Holder& h : *it)
        out.append(h.product);
    return out;
}
