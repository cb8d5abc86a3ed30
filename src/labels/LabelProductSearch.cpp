/*
 * Feeds a QML list with the controller's products that match a query. A changed query, a new
 * controller or reset() all end in _filterProducts(), which takes the products, runs the filter
 * and stores the matching positions. data() then goes from row to position to product, so the
 * product list and the positions have to be replaced together. Selection is kept by product id and
 * therefore survives refiltering.
 */
#include "LabelProductSearch.h"

#include "AppConfig.h"
#include "MoneyRounding.h"

namespace labelprint {

LabelProductSearch::LabelProductSearch(QObject* parent)
    : QAbstractListModel(parent)
{
}

void LabelProductSearch::setController(LabelPrintingController* controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
    reset();
}

void LabelProductSearch::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    _filterProducts();
}

void LabelProductSearch::setSelectedId(const QString& id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
    // Both the previously selected row and the new one change, so the whole range is announced. An
    // empty list has no first or last index to give.
    if (!m_found.isEmpty())
        emit dataChanged(index(0), index(int(m_found.size()) - 1), { selectedRole, nameRole });
}

void LabelProductSearch::reset()
{
    // The query is cleared directly rather than through setQuery(), so the filter runs once, and
    // also when the query was already empty.
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
    }
    _filterProducts();
}

QString LabelProductSearch::nameOf(const QString& id) const
{
    if (!m_controller || id.isEmpty())
        return QString();
    const auto product = m_controller->productById(id);
    return product ? product->name : QString();
}

void LabelProductSearch::_filterProducts()
{
    // The products are read afresh: they may have loaded since.
    beginResetModel();
    m_products = m_controller ? m_controller->products() : QList<LabelProductFilter::ProductPtr> {};
    m_filter.setProducts(m_products);
    m_found = m_filter.filter(m_query);
    endResetModel();
    emit countChanged();
}

QString LabelProductSearch::priceText(const Product& product)
{
    bool ok = false;
    double price = product.flatPrice.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(price))
        price = 0;
    return AppConfig::currencySymbol() + QString::number(MoneyRounding::round(price), 'f', 2);
}

int LabelProductSearch::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_found.size());
}

QVariant LabelProductSearch::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_found.size())
        return {};
    const Product& p = *m_products.at(m_found.at(index.row()));
    switch (role) {
    case idRole:
        return p.id;
    case nameRole:
        return p.name;
    case pluRole:
        return p.pluCode.value_or(QString());
    case priceRole:
        return priceText(p);
    case selectedRole:
        // Without the empty check, a product with an empty id would show as selected when nothing
        // is chosen.
        return !m_selectedId.isEmpty() && p.id == m_selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> LabelProductSearch::roleNames() const
{
    return { { idRole, "productId" }, { nameRole, "name" }, { pluRole, "pluCode" },
        { priceRole, "price" }, { selectedRole, "selected" } };
}

} // namespace labelprint
