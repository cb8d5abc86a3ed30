#include "ProductFilterOptions.h"

#include "MenuViewModel.h"
#include "OrderStates.h"
#include "StoreInfoManager.h"

#include <QDebug>

#include <algorithm>

namespace {
void addOnce(QStringList& list, const QString& value)
{
    if (!value.isEmpty() && !list.contains(value))
        list.append(value);
}
} // namespace

ProductFilterOptions::ProductFilterOptions(QObject* parent)
    : QObject(parent)
    , m_enabled(&StoreInfoManager::isFilterEnabled)
{
}

void ProductFilterOptions::setMenu(MenuViewModel* menu)
{
    if (m_menu == menu)
        return;
    if (m_menu)
        disconnect(m_menu, nullptr, this, nullptr);
    m_menu = menu;
    if (menu) {
        connect(menu, &MenuViewModel::productsChanged, this, &ProductFilterOptions::recompute);
        connect(menu, &MenuViewModel::filtersChanged, this, &ProductFilterOptions::activeChanged);
    }
    emit menuChanged();
    recompute();
    emit activeChanged();
}

void ProductFilterOptions::setEnabledCheck(EnabledCheck check)
{
    m_enabled = std::move(check);
    recompute();
}

void ProductFilterOptions::recompute()
{
    bool nonVeg = false, isProduct = false, isService = false;
    QStringList genders, ages, brands, colors;
    if (m_menu) {
        for (const auto& p : m_menu->products()) {
            nonVeg = nonVeg || p->itemType == ItemType::NonVeg;
            isProduct = isProduct || p->itemNature == 1;
            isService = isService || p->itemNature == 2;
            addOnce(genders, p->genderCompatibility.value_or(QString()).toLower());
            const QString age = p->ageGroup.value_or(QString()).toLower();
            if (age != QLatin1String("all"))
                addOnce(ages, age);
            addOnce(brands, p->brand.value_or(QString()));
            addOnce(colors, p->color.value_or(QString()));
        }
    }
    // Character-code order: upper-case letters before lower-case.
    std::sort(brands.begin(), brands.end());
    std::sort(colors.begin(), colors.end());
    std::sort(genders.begin(), genders.end());
    const auto on = [this](const char* key) {
        return m_enabled && m_enabled(QString::fromLatin1(key));
    };
    m_veg = on("veg_non_veg") && nonVeg;
    m_genders = on("gender") ? genders : QStringList();
    m_nature = on("item_nature") && isProduct && isService;
    m_ageGroups = on("age_group") ? ages : QStringList();
    m_brands = on("brand") ? brands : QStringList();
    m_colors = on("color") ? colors : QStringList();
    qInfo().noquote() << QStringLiteral(
        "[ProductFilters] products=%1 veg=%2 genders=[%3] nature=%4 ages=[%5] brands=%6 colors=%7")
                             .arg(m_menu ? m_menu->products().size() : 0)
                             .arg(m_veg)
                             .arg(m_genders.join(QLatin1Char(',')))
                             .arg(m_nature)
                             .arg(m_ageGroups.join(QLatin1Char(',')))
                             .arg(m_brands.size())
                             .arg(m_colors.size());
    emit optionsChanged();
}

bool ProductFilterOptions::available() const
{
    return m_veg || genderOffered() || m_nature || !m_ageGroups.isEmpty() || !m_brands.isEmpty()
        || !m_colors.isEmpty();
}

int ProductFilterOptions::activeCount() const
{
    if (!m_menu)
        return 0;
    const MenuViewModel& m = *m_menu;
    return int(m.vegFilter() || m.nonVegFilter()) + int(m.maleFilter()) + int(m.femaleFilter())
        + int(m.unisexFilter()) + int(m.productNatureFilter()) + int(m.serviceNatureFilter())
        + int(m.ageGroupFilters().size() + m.brandFilters().size() + m.colorFilters().size());
}

QString ProductFilterOptions::label() const
{
    const int count = activeCount();
    return count == 0 ? QStringLiteral("FILTERS") : QStringLiteral("FILTERS (%1)").arg(count);
}

QStringList ProductFilterOptions::brandsMatching(const QString& search) const
{
    const QString needle = search.toLower();
    if (needle.isEmpty())
        return m_brands;
    QStringList out;
    for (const QString& brand : m_brands)
        if (brand.toLower().contains(needle))
            out.append(brand);
    return out;
}

QString ProductFilterOptions::ageGroupLabel(const QString& value) const
{
    return value.isEmpty() ? value : value.left(1).toUpper() + value.mid(1);
}

bool ProductFilterOptions::isChosen(const QString& section, const QString& value) const
{
    if (!m_menu)
        return false;
    if (section == QLatin1String("age_group"))
        return m_menu->ageGroupFilters().contains(value);
    if (section == QLatin1String("brand"))
        return m_menu->brandFilters().contains(value);
    return section == QLatin1String("color") && m_menu->colorFilters().contains(value);
}

void ProductFilterOptions::clearAll()
{
    if (!m_menu)
        return;
    MenuViewModel& m = *m_menu;
    if (m.vegFilter())
        m.toggleVegFilter(false);
    if (m.nonVegFilter())
        m.toggleNonVegFilter(false);
    const std::pair<bool, const char*> flags[] = { { m.maleFilter(), "male" },
        { m.femaleFilter(), "female" }, { m.unisexFilter(), "unisex" } };
    for (const auto& [isOn, key] : flags)
        if (isOn)
            m.toggleGenderFilter(QString::fromLatin1(key));
    if (m.productNatureFilter())
        m.toggleNatureFilter(QStringLiteral("product"));
    if (m.serviceNatureFilter())
        m.toggleNatureFilter(QStringLiteral("service"));
    for (const QString& v : m.ageGroupFilters())
        m.toggleAgeGroupFilter(v);
    for (const QString& v : m.brandFilters())
        m.toggleBrandFilter(v);
    for (const QString& v : m.colorFilters())
        m.toggleColorFilter(v);
}

MenuViewModel* ProductFilterOptions::menu() const
{
    return m_menu;
}
