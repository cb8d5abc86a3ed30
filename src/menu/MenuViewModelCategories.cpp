// The category list the selling screen shows: All Items first, hidden
// categories removed, the device order applied, special groups placed.

#include "MenuViewModel.h"

#include "MenuCategorySettings.h"
#include "MenuSpecialGroups.h"

#include <algorithm>

namespace {
// A special group shares the selected-id string with real categories, so the prefix tells them
// apart: group "7" is listed as "sg:7". The pages code tests the same prefix through a constant of
// its own, and the two must stay equal.
const QString kGroupPrefix = QStringLiteral("sg:");
}

Category MenuViewModel::allItemsCategory()
{
    Category all;
    all.id = QStringLiteral("0");
    all.name = QStringLiteral("All Items");
    all.status = QStringLiteral("5");
    all.displayOrder = 0;
    return all;
}

// An empty list stays empty, so a menu with no categories does not gain a lone All Items entry. A
// list that already holds id "0" is returned as it is, which makes repeated calls harmless.
QList<Category> MenuViewModel::ensureAllItemsCategory(const QList<Category>& list)
{
    if (list.isEmpty())
        return list;
    if (std::any_of(list.begin(), list.end(),
            [](const Category& c) { return c.id == QLatin1String("0"); }))
        return list;
    QList<Category> out { allItemsCategory() };
    out.append(list);
    return out;
}

QList<Category> MenuViewModel::_filterHiddenCategories(const QList<Category>& list) const
{
    const MenuCategorySettings* settings = categorySettings();
    if (!settings)
        return list;
    const QSet<QString> hidden = settings->hiddenCategoryIds();
    QList<Category> visible;
    for (const Category& c : list) {
        if (!hidden.contains(c.id))
            visible.append(c);
    }
    // Later steps override earlier ones: displayOrder first, with ties left in incoming order,
    // then the device order, then All Items.
    std::stable_sort(visible.begin(), visible.end(),
        [](const Category& a, const Category& b) { return a.displayOrder < b.displayOrder; });
    visible = settings->applyCategoryOrder(visible);
    const auto all = std::find_if(visible.begin(), visible.end(),
        [](const Category& c) { return c.id == QLatin1String("0"); });
    // The device order may have moved All Items, so it goes back to the front while the rest keep
    // their order: 5, 0, 8 becomes 0, 5, 8. If "0" is itself hidden there is nothing to move.
    if (all != visible.end() && all != visible.begin())
        std::rotate(visible.begin(), all, all + 1);
    return visible;
}

// Keeps the unfiltered list in m_allCategories, so a visibility change can be worked out again
// without a reload. The display list is built last because it reads the category model filled just
// before.
void MenuViewModel::_setCategories(const QList<Category>& list)
{
    m_allCategories = ensureAllItemsCategory(list);
    m_categoriesModel->setCategories(_filterHiddenCategories(m_allCategories));
    updateDisplayCategories();
}

// With no visible category the selection becomes the empty id, which selectionMeansAll treats as
// the whole menu.
void MenuViewModel::selectFirstVisible()
{
    selectCategory(categories().isEmpty() ? QString() : categories().first().id);
}

void MenuViewModel::publishKeepingSelection(const QList<Category>& list)
{
    const QString remembered = m_selectedCategoryId;
    _setCategories(list);
    const QList<Category>& visible = categories();
    if (!visible.isEmpty()
        && std::none_of(visible.begin(), visible.end(), [&remembered](const Category& c) { return c.id == remembered; }))
        selectFirstVisible();
}

void MenuViewModel::refreshCategoryVisibility()
{
    m_categoriesModel->setCategories(_filterHiddenCategories(m_allCategories));
    updateDisplayCategories();
    const QList<Category>& visible = categories();
    const bool selectedVisible = std::any_of(visible.begin(), visible.end(),
        [this](const Category& c) { return c.id == m_selectedCategoryId; });
    // A selected special group is not in the category list, so it is looked up separately before
    // the selection is given up.
    if (!visible.isEmpty() && !selectedVisible && !_specialGroupById(m_selectedCategoryId))
        selectFirstVisible();
    // Needed even when the selection stays, because _applyClientFilters drops products of hidden
    // categories from the All Items view too.
    refilterDetached();
}

void MenuViewModel::selectCategory(const QString& id)
{
    if (m_selectedCategoryId == id)
        return;
    m_selectedCategoryId = id;
    emit selectedCategoryIdChanged();
    // A sub-category belongs to the category just left, so it is reset before the refilter.
    // Writing the field directly avoids the second refilter that the setter would start.
    if (m_selectedSubCategoryId != 0) {
        m_selectedSubCategoryId = 0;
        emit selectedSubCategoryIdChanged();
    }
    emit subCategoryChipsChanged();
    refilterDetached();
}

QList<Category> MenuViewModel::displayCategories() const
{
    const QList<Category>& base = categories();
    const MenuSpecialGroups* service = specialGroups();
    const QList<SpecialGroup> groups = service ? service->groups() : QList<SpecialGroup>();
    if (groups.isEmpty())
        return base;
    QList<Category> pseudo;
    for (const SpecialGroup& g : groups) {
        Category c;
        c.id = kGroupPrefix + g.id;
        c.name = g.name;
        c.description = g.description;
        c.cover = g.image;
        c.status = QStringLiteral("5");
        pseudo.append(c);
    }
    const QString placement = service->placement();
    if (placement == QLatin1String("top"))
        return pseudo + base;
    if (placement == QLatin1String("after")) {
        // The count is clamped to the list: with 4 categories, 9 puts the groups after the fourth
        // and -1 puts them first.
        const qsizetype n = std::clamp<qsizetype>(service->afterCount(), 0, base.size());
        return base.mid(0, n) + pseudo + base.mid(n);
    }
    return base + pseudo;
}

void MenuViewModel::updateDisplayCategories()
{
    m_displayModel->setCategories(displayCategories());
}

// Takes any selected id: without the prefix the answer is empty, and "sg:7" looks up group "7".
// The group is returned as a copy.
std::optional<SpecialGroup> MenuViewModel::_specialGroupById(const QString& id) const
{
    const MenuSpecialGroups* service = specialGroups();
    if (!service || !id.startsWith(kGroupPrefix))
        return std::nullopt;
    const QString groupId = id.mid(kGroupPrefix.size());
    for (const SpecialGroup& g : service->groups()) {
        if (g.id == groupId)
            return g;
    }
    return std::nullopt;
}

// True means selectFirstVisible has changed the selection and so started a new product view; the
// caller must then stop its own run.
bool MenuViewModel::_fallbackFromMissingSpecialGroup()
{
    if (!m_selectedCategoryId.startsWith(kGroupPrefix) || _specialGroupById(m_selectedCategoryId))
        return false;
    selectFirstVisible();
    return true;
}

void MenuViewModel::_setupSpecialGroups()
{
    if (MenuSpecialGroups* service = specialGroups()) {
        // Connected before the first refresh so that its result is not missed. Each call adds
        // another connection, so this belongs to one-time setup.
        connect(service, &MenuSpecialGroups::groupsChanged, this, [this] {
            updateDisplayCategories();
            // A group's products come straight from the service, so the shown list needs a new run
            // just when a group is selected. That run also leaves a group that has disappeared.
            if (m_selectedCategoryId.startsWith(kGroupPrefix))
                refilterDetached();
        });
    }
    _refreshSpecialGroups();
}

void MenuViewModel::_refreshSpecialGroups()
{
    if (MenuSpecialGroups* service = specialGroups())
        service->refresh();
}
