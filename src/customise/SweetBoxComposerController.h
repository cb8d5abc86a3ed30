#pragma once

#include "CartItem.h"
#include "SweetBoxItem.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

struct SweetBoxCategory {
    qint64 id = 0;
    QString name;
};

struct SweetBoxProduct {
    qint64 id = 0;
    QString name;
    double basePrice = 0;
    bool weightBased = false;
    std::optional<QString> weightUnit;
    bool openItem = false;
};

// Where the composer reads the catalogue and writes the cart; filled by the
// composition root. A read that fails gives none.
class SweetBoxSource {
public:
    virtual ~SweetBoxSource() = default;
    // The open-item product's id; none when there is none or it failed.
    virtual QCoro::Task<std::optional<qint64>> openItemId() = 0;
    virtual QCoro::Task<std::optional<QList<SweetBoxCategory>>> storedCategories() = 0;
    // The menu's categories (id text, name) when the store has none.
    virtual QList<std::pair<QString, QString>> menuCategories() const = 0;
    // Available stored products of a category (all when none), store order.
    virtual QCoro::Task<std::optional<QList<SweetBoxProduct>>> products(std::optional<qint64> categoryId) = 0;
    virtual void removeFromCart(const QString& productId, const QJsonObject& customizations) = 0;
    virtual void addSweetBoxToCart(const CartItem& line) = 0;
};

// The assorted sweet-box composer: picks catalogue products into a box by
// weight or pieces, prices it automatically or at a fixed price, both plus
// packaging, and hands the box to the cart as one open-item line.
class SweetBoxComposerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the toolbar or a sweet-box line")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingProducts READ isLoadingProducts NOTIFY changed)
    Q_PROPERTY(QVariantList categoryRows READ categoryRows NOTIFY changed)
    Q_PROPERTY(QVariantList productRows READ productRows NOTIFY changed)
    Q_PROPERTY(QVariantList boxRows READ boxRows NOTIFY changed)
    Q_PROPERTY(QString contentsTitle READ contentsTitle NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString packagingText READ packagingText WRITE setPackagingText NOTIFY changed)
    Q_PROPERTY(QString fixedPriceText READ fixedPriceText WRITE setFixedPriceText NOTIFY changed)
    Q_PROPERTY(bool isFixedPrice READ isFixedPrice WRITE setFixedPrice NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
public:
    static constexpr auto kTag = "[SweetBox]";

    SweetBoxComposerController(SweetBoxSource* source, std::optional<CartItem> editing = std::nullopt,
        QObject* parent = nullptr);

    QCoro::Task<> load();
    Q_INVOKABLE void startLoad() { load(); }

    QString title() const;
    QString confirmText() const;
    bool isLoading() const { return m_loading; }
    bool isLoadingProducts() const { return m_loadingProducts; }
    // {id, name, selected}
    QVariantList categoryRows() const;
    // {id, name, priceText, added} of the filtered products
    QVariantList productRows() const;
    // {name, qtyText, unit, amountText}
    QVariantList boxRows() const;
    QString contentsTitle() const;
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    QString packagingText() const { return m_packaging; }
    void setPackagingText(const QString& text);
    QString fixedPriceText() const { return m_fixedPrice; }
    void setFixedPriceText(const QString& text);
    bool isFixedPrice() const { return m_fixed; }
    void setFixedPrice(bool fixed);
    QString totalText() const;
    bool canConfirm() const { return !m_items.isEmpty(); }

    const QList<SweetBoxItem>& items() const { return m_items; }
    std::optional<qint64> selectedCategoryId() const { return m_selected; }
    QList<SweetBoxProduct> filteredProducts() const;
    double packagingCost() const;
    double itemsTotal() const;
    double boxTotal() const;

    QCoro::Task<> selectCategory(qint64 id);
    Q_INVOKABLE void chooseCategory(qint64 id) { selectCategory(id); }
    Q_INVOKABLE void addProduct(int filteredIndex);
    void addProduct(const SweetBoxProduct& product);
    Q_INVOKABLE void increase(int index);
    Q_INVOKABLE void decrease(int index);
    Q_INVOKABLE void setUnit(int index, const QString& unit);
    // The quantity dialog's Set: a number above 0, else nothing changes.
    Q_INVOKABLE void setQuantityText(int index, const QString& text);
    Q_INVOKABLE QString quantityTextOf(int index) const;
    Q_INVOKABLE void removeItem(int index);
    // The confirm button; true when the box went to the cart.
    Q_INVOKABLE bool confirm();

    static QString formatQty(double qty);
    static QString formatPrice(double amount);
    static double step(const QString& unit);

signals:
    void changed();
    void closeRequested();

private:
    void updateQty(int index, double qty);
    QCoro::Task<> loadProducts(std::optional<qint64> categoryId);

    SweetBoxSource* m_source;
    std::optional<CartItem> m_editing;
    QString m_name;
    QString m_search;
    QString m_packaging = QStringLiteral("0");
    QString m_fixedPrice;
    bool m_fixed = false; // a new box starts priced automatically
    bool m_loading = true;
    bool m_loadingProducts = false;
    std::optional<qint64> m_selected;
    std::optional<QString> m_openItemId;
    QList<SweetBoxCategory> m_categories;
    QList<SweetBoxProduct> m_products;
    QList<SweetBoxItem> m_items;
};
