/*
 * Holds a working copy of the category layout and order while the user edits them. The constructor
 * reads the stored layout into three flags and load() fills the rows; toggles and reorder() then
 * change only this copy and emit changed(). save() writes layout and order and asks for the page
 * to close. resetOrder() is the exception: it stores an empty order at once and reloads.
 */
#include "CategoryLayoutController.h"

#include "CategoryLayoutSettings.h"
#include "DatabaseService.h"
#include "MenuCategorySettings.h"
#include "MenuViewModel.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>

CategoryLayoutController::CategoryLayoutController(CategoryLayoutSettings& layout,
    Preferences& preferences, CategorySource source, QObject* parent, MenuCategorySettings* device)
    : QObject(parent)
    , m_layout(layout)
    , m_preferences(preferences)
    , m_source(std::move(source))
    , m_ownDevice(device ? nullptr : std::make_unique<PreferenceCategorySettings>(preferences))
    , m_device(device ? device : m_ownDevice.get())
{
    const QString value = layout.layout();
    m_auto = value == QLatin1String("auto");
    m_horizontal = value == QLatin1String("horizontal") || value == QLatin1String("both");
    m_vertical = value == QLatin1String("vertical") || value == QLatin1String("both");
    load();
}

CategoryLayoutController* CategoryLayoutController::forApplication(QObject* parent)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    Preferences& preferences = Preferences::instance();
    auto* layout = registry.find<CategoryLayoutSettings>();
    if (!layout)
        layout = registry.put(new CategoryLayoutSettings(preferences), { .permanent = true });
    CategorySource source;
    if (auto* db = registry.find<DatabaseService>()) {
        // The catalogue is looked up at each read, and a temporary one over the database is used
        // when none is registered. Without a database the source stays empty and load() lists
        // nothing.
        source = [db]() -> BoxResult<QList<StoredCategory>> {
            auto* catalogue = ServiceRegistry::instance().find<CatalogueStore>();
            if (catalogue)
                return catalogue->getCategories();
            CatalogueStore own(db);
            return own.getCategories();
        };
    }
    return new CategoryLayoutController(
        *layout, preferences, std::move(source), parent, registry.find<MenuCategorySettings>());
}

void CategoryLayoutController::load()
{
    QList<StoredCategory> rows;
    if (m_source) {
        const auto read = m_source();
        if (read)
            rows = *read;
        else
            qWarning().noquote()
                << QStringLiteral("CategoryLayoutScreen: could not read categories: ") + read.error;
    }
    // The menu's own ordering rule, over the page's rows.
    QList<Category> keyed;
    // The ordering rule works on Category, so each row is passed as one carrying only its id, and
    // this map leads from the id back to the full row.
    QHash<QString, StoredCategory> byKey;
    for (const StoredCategory& row : rows) {
        Category c;
        c.id = QString::number(row.id);
        keyed.append(c);
        byKey.insert(c.id, row);
    }
    m_categories.clear();
    for (const Category& c : m_device->applyCategoryOrder(keyed))
        m_categories.append(byKey.value(c.id));
    m_loading = false;
    emit changed();
}

QVariantList CategoryLayoutController::categories() const
{
    QVariantList out;
    for (const StoredCategory& row : m_categories) {
        const QString key = QString::number(row.id);
        out.append(QVariantMap { { QStringLiteral("key"), key },
            { QStringLiteral("name"), row.name },
            { QStringLiteral("hidden"), m_device->hiddenCategoryIds().contains(key) } });
    }
    return out;
}

QStringList CategoryLayoutController::keys() const
{
    QStringList out;
    for (const StoredCategory& row : m_categories)
        out.append(QString::number(row.id));
    return out;
}

// In auto mode the answer follows from the number of categories and the window width, which is why
// load() and setWindowWidth() emit changed().
bool CategoryLayoutController::showStrip() const
{
    if (m_auto)
        return CategoryLayoutSettings::resolveCategoryLayout(
            QStringLiteral("auto"), int(m_categories.size()), m_width)
            .horizontal;
    return m_horizontal;
}

bool CategoryLayoutController::showSideList() const
{
    if (m_auto)
        return CategoryLayoutSettings::resolveCategoryLayout(
            QStringLiteral("auto"), int(m_categories.size()), m_width)
            .vertical;
    return m_vertical;
}

void CategoryLayoutController::setWindowWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    emit changed();
}

void CategoryLayoutController::toggleAuto()
{
    m_auto = !m_auto;
    emit changed();
}

void CategoryLayoutController::toggleBar(bool& tapped, bool other)
{
    // At least one bar stays on: the only one shown cannot be switched off.
    if (tapped && !other)
        return;
    tapped = !tapped;
}

// Leaving auto first takes over what is on screen, then applies the tap. Both values must be read
// before m_auto is cleared, as they depend on it. If auto shows only the strip, this tap leaves
// the strip alone on, now as a manual choice, while toggleVertical() would give both.
void CategoryLayoutController::toggleHorizontal()
{
    if (m_auto) {
        m_horizontal = showStrip();
        m_vertical = showSideList();
        m_auto = false;
    }
    toggleBar(m_horizontal, m_vertical);
    emit changed();
}

void CategoryLayoutController::toggleVertical()
{
    if (m_auto) {
        m_horizontal = showStrip();
        m_vertical = showSideList();
        m_auto = false;
    }
    toggleBar(m_vertical, m_horizontal);
    emit changed();
}

void CategoryLayoutController::reorder(int from, int to)
{
    if (from < 0 || from >= m_categories.size() || to < 0 || to > m_categories.size())
        return;
    // The target is a gap between rows, from 0 to the row count, and taking the row out shifts
    // later gaps down by one. In A, B, C, moving 0 to 3 becomes move(0, 2) and gives B, C, A;
    // moving 2 to 0 needs no shift and gives C, A, B.
    if (from < to)
        --to;
    m_categories.move(from, to);
    emit changed();
}

void CategoryLayoutController::saveCategoryOrder(const QStringList& keys)
{
    m_device->saveCategoryOrder(keys);
    // The menu is told at once, but only when its view model is already prepared.
    if (ServiceRegistry::instance().isPrepared<MenuViewModel>())
        ServiceRegistry::instance().find<MenuViewModel>()->refreshCategoryVisibility();
}

void CategoryLayoutController::save()
{
    // Vertical is what remains when neither auto nor the strip is on.
    QString value = QStringLiteral("vertical");
    if (m_auto)
        value = QStringLiteral("auto");
    else if (m_horizontal && m_vertical)
        value = QStringLiteral("both");
    else if (m_horizontal)
        value = QStringLiteral("horizontal");
    m_layout.setCategoryLayout(value);
    saveCategoryOrder(keys());
    emit closeRequested();
}

void CategoryLayoutController::resetOrder()
{
    // The empty order has to be stored before load(), which applies the stored order to the rows.
    // Layout toggles not yet saved are left as they are.
    saveCategoryOrder({});
    load();
}

CategoryLayoutController::~CategoryLayoutController() = default;
