#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class MenuViewModel;
Q_MOC_INCLUDE("MenuViewModel.h")
struct Product;

// What the FILTERS control offers: the sections the branch enables and the
// menu's products carry, their option values, and the count of active
// selections. The selections themselves stay in the menu controller.
class ProductFilterOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MenuViewModel* menu READ menu WRITE setMenu NOTIFY menuChanged)
    Q_PROPERTY(bool available READ available NOTIFY optionsChanged)
    Q_PROPERTY(bool vegOffered READ vegOffered NOTIFY optionsChanged)
    Q_PROPERTY(bool genderOffered READ genderOffered NOTIFY optionsChanged)
    Q_PROPERTY(bool natureOffered READ natureOffered NOTIFY optionsChanged)
    Q_PROPERTY(QStringList genders READ genders NOTIFY optionsChanged)
    Q_PROPERTY(QStringList ageGroups READ ageGroups NOTIFY optionsChanged)
    Q_PROPERTY(QStringList brands READ brands NOTIFY optionsChanged)
    Q_PROPERTY(QStringList colors READ colors NOTIFY optionsChanged)
    Q_PROPERTY(bool brandSearchShown READ brandSearchShown NOTIFY optionsChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeChanged)
    Q_PROPERTY(QString label READ label NOTIFY activeChanged)
public:
    // More brands than this bring the "Search brands" field.
    static constexpr int kBrandSearchAbove = 6;
    using EnabledCheck = std::function<bool(const QString& key)>;

    explicit ProductFilterOptions(QObject* parent = nullptr);

    MenuViewModel* menu() const;
    void setMenu(MenuViewModel* menu);
    // The branch's menu filter settings; StoreInfoManager by default.
    void setEnabledCheck(EnabledCheck check);

    bool available() const;
    bool vegOffered() const { return m_veg; }
    bool genderOffered() const { return m_genders.size() > 1; }
    bool natureOffered() const { return m_nature; }
    QStringList genders() const { return m_genders; }
    QStringList ageGroups() const { return m_ageGroups; }
    QStringList brands() const { return m_brands; }
    QStringList colors() const { return m_colors; }
    bool brandSearchShown() const { return m_brands.size() > kBrandSearchAbove; }
    int activeCount() const;
    QString label() const;

    // Brands whose text contains the search text, ignoring case.
    Q_INVOKABLE QStringList brandsMatching(const QString& search) const;
    // "kids" -> "Kids": first letter upper-cased, the rest as stored.
    Q_INVOKABLE QString ageGroupLabel(const QString& value) const;
    Q_INVOKABLE bool offersGender(const QString& value) const { return m_genders.contains(value); }
    // Whether the value is chosen in "age_group", "brand" or "color".
    Q_INVOKABLE bool isChosen(const QString& section, const QString& value) const;
    // Turns every selection off and re-applies the filters.
    Q_INVOKABLE void clearAll();

    // Recomputes the options from the menu's products.
    void recompute();

signals:
    void menuChanged();
    void optionsChanged();
    void activeChanged();

private:
    QPointer<MenuViewModel> m_menu;
    EnabledCheck m_enabled;
    bool m_veg = false;
    bool m_nature = false;
    QStringList m_genders; // offered only with more than one value
    QStringList m_ageGroups;
    QStringList m_brands;
    QStringList m_colors;
};
