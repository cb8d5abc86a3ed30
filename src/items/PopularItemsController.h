/*
 * Declares the QML face of the two lists: read-only properties that share one notify signal, so a
 * single emit refreshes the lists and the loading flag together.
 */
#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ApiService;

// The dashboard's two short lists: featured and popular items, five each,
// loaded once when the registry starts the controller.
class PopularItemsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the popular items panel")
    Q_PROPERTY(QVariantList popularItems READ popularItems NOTIFY changed)
    Q_PROPERTY(QVariantList featuredItems READ featuredItems NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)

public:
    // Also the limit at which the row parser stops reading an answer.
    static constexpr int kShown = 5;

    explicit PopularItemsController(QObject* parent = nullptr);

    void onInit();
    QCoro::Task<> fetchItems();

    QVariantList popularItems() const { return m_popular; }
    QVariantList featuredItems() const { return m_featured; }
    bool isLoading() const { return m_isLoading; }

signals:
    void changed();

private:
    // A reference, not owned: the service must outlive the controller.
    ApiService& m_api;
    QVariantList m_popular;
    QVariantList m_featured;
    bool m_isLoading = false;
};
