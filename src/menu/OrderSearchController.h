#pragma once

#include "Clock.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ApiService;
class MenuSellingPeers;
class MenuTableBinding;

// The "Search orders..." box of the selling screen: a search 400 ms after the
// last edit of 2 or more characters, on the back office (last 90 days, 8 at
// most) or, when that fails, on the terminal; a tapped row loads an open
// order into the cart or opens the details of any other.
class OrderSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY resultsChanged)
    Q_PROPERTY(bool dropdownOpen READ dropdownOpen NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList results READ resultRows NOTIFY resultsChanged)
    Q_PROPERTY(bool loadingOrder READ loadingOrder NOTIFY loadingOrderChanged)
public:
    static constexpr qint64 kDebounceMs = 400;
    static constexpr qint64 kCloseAfterBlurMs = 200;
    static constexpr qint64 kSettleAfterLoadMs = 150;
    static constexpr int kWindowDays = 90;
    static constexpr int kPageSize = 8;
    static constexpr qint64 kErrorNoticeMs = 4000;

    explicit OrderSearchController(QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool loading() const { return m_loading; }
    bool dropdownOpen() const { return m_open; }
    QVariantList resultRows() const;
    const QList<QJsonObject>& results() const { return m_results; }
    bool loadingOrder() const { return m_loadingOrder; }
    // The back office's walk-in customer address; empty: only the name counts.
    void setWalkInEmail(const QString& email) { m_walkInEmail = email; }

    // The path of one online search.
    static QString searchPath(const QString& query, const QDate& today);

    Q_INVOKABLE void clear();
    Q_INVOKABLE void focusLost();
    Q_INVOKABLE void focusGained();
    Q_INVOKABLE void tapRow(int index);

    QCoro::Task<> doSearch(QString query);
    // Loads the order into the cart; on failure the earlier order type and
    // table binding come back and the cart keeps its lines. Empty on success.
    QCoro::Task<QString> loadOrderToCart(QJsonObject order);

signals:
    void textChanged();
    void resultsChanged();
    void loadingOrderChanged();
    // The box gives up the keyboard focus (after a tap on a row).
    void releaseFocus();

private:
    void closeDropdown();
    void setLoadingOrder(bool on);
    QCoro::Task<> runLoad(QJsonObject order);

    QString m_text;
    bool m_loading = false;
    bool m_open = false;
    bool m_loadingOrder = false;
    QList<QJsonObject> m_results;
    quint64 m_searchSerial = 0;
    QString m_walkInEmail;
    ClockTimer m_debounce;
    ClockTimer m_blurClose;
};
