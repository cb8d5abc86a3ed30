#pragma once

#include "MenuLocalStore.h"

class CatalogueStore;
class MenuCatalogueIndex;

// The menu's local store over the stored catalogue, its pages served from
// the in-memory catalogue index so a page never walks the products box.
class CatalogueMenuStore : public MenuLocalStore {
public:
    explicit CatalogueMenuStore(CatalogueStore* store);
    ~CatalogueMenuStore() override;

    QCoro::Task<> ready() override;
    QCoro::Task<BoxResult<QList<Category>>> categories() override;
    QCoro::Task<BoxStatus> saveCategories(QList<Category> categories) override;
    QCoro::Task<BoxResult<QList<ProductPtr>>> products(
        std::optional<qint64> categoryId, int offset, int limit) override;
    QCoro::Task<BoxResult<ProductPtr>> productById(qint64 id) override;
    QCoro::Task<BoxStatus> saveProducts(QList<Product> products) override;
    QList<ProductPtr> wholeMenu() const override;
    ProductPtr findByCode(const QString& code) const override;

    MenuCatalogueIndex* index() const { return m_index.get(); }

private:
    CatalogueStore* m_store;
    std::unique_ptr<MenuCatalogueIndex> m_index;
};
