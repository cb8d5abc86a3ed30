/*
 * Works out what the category bars show from the menu, the layout settings, the selling peers and
 * the table binding. Setting a menu also looks up the three neighbours and connects their change
 * signals to layoutChanged or actionsChanged; the getters hold no cached answer and compute afresh
 * when QML reads them again. All four objects are held by QPointer, so each getter copes with one
 * that is absent or deleted.
 */
#include "CategoryBarsController.h"

#include "CartButtonService.h"
#include "CategoryLayoutSettings.h"
#include "MenuSellingPeers.h"
#include "MenuTableBinding.h"
#include "MenuViewModel.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

namespace {
template <class T> T* registered()
{
    return ServiceRegistry::instance().find<T>();
}
} // namespace

CategoryBarsController::CategoryBarsController(QObject* parent)
    : QObject(parent)
{
}

void CategoryBarsController::findNeighbours()
{
    // Connections to the previous neighbours go first; finding the same object again would
    // otherwise connect it twice and repeat every signal.
    for (QObject* old : { static_cast<QObject*>(m_settings), static_cast<QObject*>(m_peers),
             static_cast<QObject*>(m_binding) })
        if (old)
            disconnect(old, nullptr, this, nullptr);
    // The registry is asked only here, and only setMenu calls this, so the services must be
    // registered before a new menu is set.
    m_settings = registered<CategoryLayoutSettings>();
    m_peers = registered<MenuSellingPeers>();
    m_binding = registered<MenuTableBinding>();
    // One settings change can affect both the bars and the Hold button, hence the two connections.
    if (m_settings) {
        connect(m_settings, &CategoryLayoutSettings::changed, this,
            &CategoryBarsController::layoutChanged);
        connect(m_settings, &CategoryLayoutSettings::changed, this,
            &CategoryBarsController::actionsChanged);
    }
    if (m_peers)
        connect(m_peers, &MenuSellingPeers::changed, this, &CategoryBarsController::actionsChanged);
    if (m_binding)
        connect(m_binding, &MenuTableBinding::changed, this, &CategoryBarsController::actionsChanged);
}

void CategoryBarsController::setMenu(MenuViewModel* menu)
{
    if (m_menu == menu)
        return;
    // Only the model's connections to this object are cut; other listeners of the old menu keep
    // theirs.
    if (m_menu)
        disconnect(m_menu->categoriesModel(), nullptr, this, nullptr);
    m_menu = menu;
    findNeighbours();
    if (menu)
        connect(menu->categoriesModel(), &CategoryListModel::countChanged, this,
            &CategoryBarsController::layoutChanged);
    emit menuChanged();
    emit layoutChanged();
    emit actionsChanged();
}

void CategoryBarsController::setWidth(double width)
{
    // The comparison is relative, so tiny rounding differences in the width do not make the bars
    // resolve again.
    if (qFuzzyCompare(m_width, width))
        return;
    m_width = width;
    emit layoutChanged();
}

CategoryLayoutSettings::Bars CategoryBarsController::bars() const
{
    const int count = m_menu ? int(m_menu->categories().size()) : 0;
    // Without settings the layout is an empty string, which resolves to the vertical bar.
    const QString layout = m_settings ? m_settings->layout() : QString();
    return CategoryLayoutSettings::resolveCategoryLayout(layout, count, m_width);
}

bool CategoryBarsController::showHorizontal() const
{
    return bars().horizontal;
}

bool CategoryBarsController::showVertical() const
{
    return bars().vertical;
}

QString CategoryBarsController::allLabel() const
{
    return QStringLiteral("All (%1)").arg(m_menu ? m_menu->categories().size() : 0);
}

bool CategoryBarsController::preOrderVisible() const
{
    // Pre-Order needs a cart line and a table binding without an order; a missing binding counts
    // as having none.
    return m_peers && m_peers->cartLineCount() > 0 && StoreInfoManager::preOrderEnabled()
        && !StoreInfoManager::isQsrMode() && (!m_binding || m_binding->orderId().isEmpty());
}

bool CategoryBarsController::holdVisible() const
{
    if (!m_peers || m_peers->cartLineCount() == 0)
        return false;
    // Missing settings count as the button being allowed; only an explicit false hides it.
    if (m_settings && !m_settings->showHoldButton())
        return false;
    std::optional<int> status;
    // A status code below 1 is passed on as no status at all.
    if (m_binding && m_binding->statusCode() >= 1)
        status = m_binding->statusCode();
    const CartButtonConfig config = CartButtonService::getButtonConfig(
        m_binding && m_binding->isDelivered(), m_binding && m_binding->isPaid(), status,
        m_peers->selectedService());
    return config.hold && !StoreInfoManager::isQsrMode();
}

QVariantList CategoryBarsController::matchingCategories(const QString& query) const
{
    QVariantList out;
    if (!m_menu)
        return out;
    // The query is trimmed and lowered once, then matched anywhere in the name: " IZ " finds
    // "Pizza".
    const QString q = query.trimmed().toLower();
    for (const Category& c : m_menu->displayCategories()) {
        if (!q.isEmpty() && !c.name.toLower().contains(q))
            continue;
        // The "sg:" prefix test must stay the same as the one behind SpecialGroupRole in
        // CategoryListModel, or search results and chips would disagree.
        out.append(QVariantMap { { QStringLiteral("id"), c.id }, { QStringLiteral("name"), c.name },
            { QStringLiteral("special"), c.id.startsWith(QLatin1String("sg:")) } });
    }
    return out;
}

int CategoryBarsController::indexOfDisplayed(const QString& id) const
{
    if (!m_menu)
        return -1;
    // Searches the displayed model's own rows, so the result is a position in that model and not
    // in the full category list.
    const QList<Category>& shown = m_menu->displayCategoriesModel()->categories();
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).id == id)
            return i;
    return -1;
}

void CategoryBarsController::hold()
{
    if (m_peers)
        m_peers->holdOrder();
}

MenuViewModel* CategoryBarsController::menu() const
{
    return m_menu;
}
