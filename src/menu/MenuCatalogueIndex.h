#pragma once

#include "BoxStore.h"
#include "MenuCatalogueIndexData.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class CatalogueStore;

// The stored catalogue held in memory (see MenuCatalogueIndexData), so a menu
// page or a search keystroke never walks the products box. Follows the
// store's change signals. A full read of the catalogue (at start, after
// every full save) is built on a worker thread: reading 20,000 products takes
// most of a second, and the selling screen keeps answering from the index it
// has until the new one is swapped in.
class MenuCatalogueIndex : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool building READ isBuilding NOTIFY buildingChanged)
public:
    using ProductPtr = MenuCatalogueIndexData::ProductPtr;
    // Builds an index on a worker thread; must touch nothing but its input.
    using Builder = std::function<std::unique_ptr<MenuCatalogueIndexData>(
        const MenuCatalogueIndexData::Rows&, const QDateTime&)>;

    explicit MenuCatalogueIndex(CatalogueStore* store,
        Builder builder = &MenuCatalogueIndexData::build, QObject* parent = nullptr);
    ~MenuCatalogueIndex() override;

    // Starts reading every stored product again. A later rebuild supersedes
    // one still running: the older result is dropped. Fails (and empties the
    // index) when the products box does not open.
    BoxStatus rebuild();
    // Any build still running, a superseded one included.
    bool isBuilding() const { return m_running > 0; }
    // The newest build asked for is swapped in.
    bool isCurrent() const { return m_shownBuild == m_wantedBuild; }
    // Some build has been swapped in since the start.
    bool hasBuilt() const { return m_shownBuild > 0; }

    // The available products of a category (all when none) from offset on,
    // at most limit of them (all when negative), in the store's page order.
    QList<ProductPtr> page(std::optional<qint64> categoryId, int offset, int limit = -1) const;
    int count(std::optional<qint64> categoryId) const;
    // Available products whose search key holds the trimmed, lower-cased
    // query, in All Items order.
    QList<ProductPtr> search(const QString& query) const;
    // A stored product (available or not) by barcode, short code, PLU code
    // or SKU, tried in that order.
    ProductPtr findByCode(const QString& code) const;
    ProductPtr product(qint64 id) const;
    // The All Items products by scanned code; held apart from later swaps.
    std::shared_ptr<const MenuScanCodes> scanCodes() const;

signals:
    // The reads answer differently: a new index swapped in, or a product changed.
    void changed();
    // The newest build asked for has been swapped in.
    void built();
    void buildingChanged();

private:
    void onProductUpdated(qint64 id);
    void onBuilt(quint64 build, std::shared_ptr<MenuCatalogueIndexData> data);
    void swapIn(std::shared_ptr<MenuCatalogueIndexData> data);
    void logWarnings();

    CatalogueStore* m_store;
    Builder m_builder;
    std::shared_ptr<MenuCatalogueIndexData> m_data;
    quint64 m_wantedBuild = 0;
    quint64 m_shownBuild = 0;
    int m_running = 0;
    // Products changed after the running build's copy of the rows was taken.
    QSet<qint64> m_changedSinceCopy;
};
