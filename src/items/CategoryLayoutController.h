#pragma once

#include "CatalogueStore.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class CategoryLayoutSettings;
class MenuCategorySettings;
class Preferences;

// The device's category layout page: which category bars the selling
// screen shows and the order of its categories. Edits its own copy; only
// Save stores them, except Reset order, which stores the empty order at once.
class CategoryLayoutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for the category layout page")
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool autoLayout READ autoLayout NOTIFY changed)
    Q_PROPERTY(bool horizontalTicked READ horizontalTicked NOTIFY changed)
    Q_PROPERTY(bool verticalTicked READ verticalTicked NOTIFY changed)
    Q_PROPERTY(bool showStrip READ showStrip NOTIFY changed)
    Q_PROPERTY(bool showSideList READ showSideList NOTIFY changed)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)

public:
    // The stored categories (active ones, store order); a failure with a message.
    using CategorySource = std::function<BoxResult<QList<StoredCategory>>()>;

    // No source: nothing to read, the page lists no categories. Without
    // device settings the page keeps the order in the preferences itself.
    CategoryLayoutController(CategoryLayoutSettings& layout, Preferences& preferences,
        CategorySource source, QObject* parent = nullptr, MenuCategorySettings* device = nullptr);
    ~CategoryLayoutController() override;
    // Over the registered settings (made and registered when missing), the
    // registered database and the device preferences.
    static CategoryLayoutController* forApplication(QObject* parent = nullptr);

    Q_INVOKABLE void toggleAuto();
    Q_INVOKABLE void toggleHorizontal();
    Q_INVOKABLE void toggleVertical();
    // A drop in either list: the entry at from goes to to (to counts the
    // entries before the drop, the dragged one included).
    Q_INVOKABLE void reorder(int from, int to);
    Q_INVOKABLE void save();
    Q_INVOKABLE void resetOrder();
    void load();

    QVariantList categories() const;
    QStringList keys() const;
    bool loading() const { return m_loading; }
    bool autoLayout() const { return m_auto; }
    bool horizontalTicked() const { return !m_auto && m_horizontal; }
    bool verticalTicked() const { return !m_auto && m_vertical; }
    bool showStrip() const;
    bool showSideList() const;
    double windowWidth() const { return m_width; }
    void setWindowWidth(double width);

signals:
    void changed();
    // Save ended: the page closes.
    void closeRequested();

private:
    void saveCategoryOrder(const QStringList& keys);
    void toggleBar(bool& tapped, bool other);

    CategoryLayoutSettings& m_layout;
    Preferences& m_preferences;
    CategorySource m_source;
    QList<StoredCategory> m_categories;
    std::unique_ptr<MenuCategorySettings> m_ownDevice;
    MenuCategorySettings* m_device = nullptr; // the stored order and hidden set
    bool m_loading = true;
    bool m_auto = false;
    bool m_horizontal = false;
    bool m_vertical = false;
    double m_width = 0;
};
