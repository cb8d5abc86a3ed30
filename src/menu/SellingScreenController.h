#pragma once

#include "MenuViewModel.h"
#include "Product.h"
#include "ProductListModel.h"
#include "ProductsAreaSettings.h"
#include "SellingServices.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

// The selling screen's behaviour: the toolbar's actions and search field,
// what each product card shows and what its tap opens, quick bill, New
// Order, the pre-order flow and the function keys F4 to F10. QML draws it
// and shows the dialogs it asks for; the neighbours come through
// SellingServices.
class SellingScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for the selling route")
    Q_PROPERTY(MenuViewModel* menu READ menu CONSTANT)
    Q_PROPERTY(ProductsAreaSettings* settings READ settings CONSTANT)
    Q_PROPERTY(QString outletType READ outletType CONSTANT)
    Q_PROPERTY(bool isRetail READ isRetail CONSTANT)
    Q_PROPERTY(bool isSweetShop READ isSweetShop CONSTANT)
    Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
    Q_PROPERTY(int menuShare READ menuShare CONSTANT)
    Q_PROPERTY(QVariantList toolbarActions READ toolbarActions CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int cardVersion READ cardVersion NOTIFY cardsChanged)
    Q_PROPERTY(QStringList quickBillBusy READ quickBillBusy NOTIFY quickBillBusyChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen WRITE setDialogOpen NOTIFY dialogOpenChanged)
    Q_PROPERTY(QString preOrderError READ preOrderError NOTIFY preOrderChanged)
    Q_PROPERTY(bool preOrderSaving READ preOrderSaving NOTIFY preOrderChanged)
public:
    using ProductPtr = std::shared_ptr<const Product>;

    // What a tap on a card did.
    enum class TapRoute { Nothing, Weight, Combo, Bundle, Added, Sheet, Repeat };
    Q_ENUM(TapRoute)

    SellingScreenController(SellingServices* services, MenuViewModel* menu,
        ProductsAreaSettings* settings, QObject* parent = nullptr);
    ~SellingScreenController() override;

    MenuViewModel* menu() const { return m_menu; }
    ProductsAreaSettings* settings() const { return m_settings; }
    QString outletType() const { return m_outletType; }
    bool isRetail() const;
    bool isSweetShop() const { return m_outletType == QLatin1String("sweet_shop"); }
    QString searchHint() const;
    // The menu side's share of the width; the cart takes the rest of 100.
    int menuShare() const;
    // {key, label, full, compact, colour} in toolbar order.
    QVariantList toolbarActions() const;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int cardVersion() const { return m_cardVersion; }
    QStringList quickBillBusy() const;
    bool dialogOpen() const { return m_dialogOpen; }
    void setDialogOpen(bool open);
    QString preOrderError() const { return m_preOrderError; }
    bool preOrderSaving() const { return m_preOrderSaving; }

    // ---- cards
    // What the card of a product shows: priceText, priceMuted, unavailable,
    // outOfStock, stockText, stockTone, durationText, quantity,
    // quantityText, quickBill, dialogFollows, hasImage, thumb.
    QVariantMap cardView(const Product& product) const;
    // version: the card's rebuild stamp (cardVersion), so a binding re-reads.
    Q_INVOKABLE QVariantMap cardAt(ProductListModel* model, int row, int version = 0) const;
    double displayPrice(const Product& product) const;
    TapRoute tap(const ProductPtr& product);
    Q_INVOKABLE int tapAt(ProductListModel* model, int row);
    Q_INVOKABLE void longPressAt(ProductListModel* model, int row);
    Q_INVOKABLE void removeOneAt(ProductListModel* model, int row);
    QCoro::Task<bool> quickBill(ProductPtr product);
    Q_INVOKABLE void quickBillAt(ProductListModel* model, int row);
    // The dialogs' answers, for the product the last dialog was opened for.
    Q_INVOKABLE void repeatSame();
    Q_INVOKABLE void createNew();
    Q_INVOKABLE void addCombo(const QVariantList& selections);
    Q_INVOKABLE void addBundle();

    // ---- toolbar
    // Enter in the search field: a scanned code in a retail outlet adds its
    // product. True when a product was added.
    Q_INVOKABLE bool submitSearch(const QString& text);
    QCoro::Task<> newOrder();
    Q_INVOKABLE void startNewOrder();
    Q_INVOKABLE void runAction(const QString& key);
    // A sweet-box cart line's "tap to edit".
    Q_INVOKABLE void editSweetBox(const QString& lineKey);

    // ---- keys; true when the key is consumed
    bool handleKey(int key, bool pressed, bool autoRepeat);
    QCoro::Task<> shortcutPayment(SellingServices::Payment payment);
    QCoro::Task<> fireKot();
    QCoro::Task<> shortcutHold();
    // F4 and the side panel's Pre-Order: opens the schedule sheet when the
    // cart may become a pre-order.
    Q_INVOKABLE bool requestPreOrder();
    // The sheet's confirm: scheduledAt (date-time), advanceAmount,
    // advancePaymentMethod, advanceTransactionNo, notes.
    QCoro::Task<bool> confirmPreOrder(QVariantMap form);
    Q_INVOKABLE void startConfirmPreOrder(const QVariantMap& form);

    // The route's arguments: a map whose "appointment" holds "stylist"
    // ({id, name}, optional) and "services" ([{id, name}]).
    void setRouteArguments(const QVariant& arguments);
    // After the first frame: the cart follows the table binding, then an
    // appointment's services become an unpaid order kept in the cart.
    Q_INVOKABLE void start();
    QCoro::Task<> startAfterFirstFrame();
    // A picture that did not load; logged once per host and kind.
    Q_INVOKABLE void pictureFailed(const QString& address, const QString& error);

    static constexpr qint64 kPrintFailedMs = 6000;

signals:
    void searchTextChanged();
    void cardsChanged();
    void quickBillBusyChanged();
    void dialogOpenChanged();
    void preOrderChanged();
    // kind: "customise", "combo", "bundle", "repeat", "details", "weight",
    // "sweetBox", "openItem", "return", "exchange", "preOrder".
    void dialogRequested(const QString& kind, QObject* controller, const QVariantMap& data);
    // The pre-order sheet may close: its confirm saved.
    void preOrderSaved();
    void focusSearch();
    void releaseSearchFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProductPtr productAt(ProductListModel* model, int row) const;
    bool keysAllowed() const;
    void runKey(QCoro::Task<> action);
    void bumpCards();
    void openSheet(const ProductPtr& product);
    void clearMenuSearch();
    static QSet<QString>& quickBillSet();

    QPointer<SellingServices> m_services;
    QPointer<MenuViewModel> m_menu;
    QPointer<ProductsAreaSettings> m_settings;
    QString m_outletType;
    QString m_searchText;
    bool m_suppressEcho = false;
    int m_cardVersion = 0;
    bool m_qsr = false; // the device's mode, read once
    bool m_dialogOpen = false;
    bool m_keyBusy = false;
    QString m_preOrderError;
    bool m_preOrderSaving = false;
    ProductPtr m_dialogProduct;
    QVariantMap m_appointment;
};

// Tells every card that the set of products being quick-billed changed.
class QuickBillSignal : public QObject {
    Q_OBJECT
public:
    static QuickBillSignal& instance();
signals:
    void changed();
};
