#pragma once

#include "CategoryLayoutSettings.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class MenuSellingPeers;
class MenuTableBinding;
class MenuViewModel;
Q_MOC_INCLUDE("MenuViewModel.h")

// What the category bars decide beyond the menu controller's own values:
// which bars show for the layout setting and the window width, the All
// button's label, the all-categories search, and the panel's Pre-Order and
// Hold actions. The neighbours come from the service registry.
class CategoryBarsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MenuViewModel* menu READ menu WRITE setMenu NOTIFY menuChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool showHorizontal READ showHorizontal NOTIFY layoutChanged)
    Q_PROPERTY(bool showVertical READ showVertical NOTIFY layoutChanged)
    Q_PROPERTY(QString allLabel READ allLabel NOTIFY layoutChanged)
    Q_PROPERTY(bool preOrderVisible READ preOrderVisible NOTIFY actionsChanged)
    Q_PROPERTY(bool holdVisible READ holdVisible NOTIFY actionsChanged)
public:
    explicit CategoryBarsController(QObject* parent = nullptr);

    MenuViewModel* menu() const;
    void setMenu(MenuViewModel* menu);
    double width() const { return m_width; }
    void setWidth(double width);

    bool showHorizontal() const;
    bool showVertical() const;
    QString allLabel() const;
    bool preOrderVisible() const;
    bool holdVisible() const;

    // Entries of displayCategories whose name contains the trimmed query,
    // ignoring case; every entry for an empty query. Maps of id, name, special.
    Q_INVOKABLE QVariantList matchingCategories(const QString& query) const;
    // The entry's row in displayCategories; -1 when it has none.
    Q_INVOKABLE int indexOfDisplayed(const QString& id) const;
    Q_INVOKABLE void hold();

signals:
    void menuChanged();
    void layoutChanged();
    void actionsChanged();

private:
    void findNeighbours();
    CategoryLayoutSettings::Bars bars() const;

    QPointer<MenuViewModel> m_menu;
    QPointer<CategoryLayoutSettings> m_settings;
    QPointer<MenuSellingPeers> m_peers;
    QPointer<MenuTableBinding> m_binding;
    double m_width = 0;
};
