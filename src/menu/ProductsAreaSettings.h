#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Preferences;

// The device's picture, items-per-row and item-card settings of the
// products area. The terminal serves them from its POS settings (a subclass
// in app/); this base reads the preferences store for the menu's own tests.
class ProductsAreaSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the selling screen")
    Q_PROPERTY(bool showImages READ showImages NOTIFY changed)
    Q_PROPERTY(int savedGridColumns READ savedGridColumns NOTIFY changed)
    Q_PROPERTY(bool showMenuCards READ showMenuCards NOTIFY changed)
public:
    explicit ProductsAreaSettings(Preferences& preferences, QObject* parent = nullptr);

    // "pos_button_style" is "with_image" (the default).
    virtual bool showImages() const;
    // "pos_grid_columns"; 0 means automatic.
    virtual int savedGridColumns() const;
    // "show_menu_cards"; retail outlets start without the cards.
    virtual bool showMenuCards() const;
    // Sets and stores the item-card flag at once.
    Q_INVOKABLE virtual void setTempShowMenuCards(bool on);

signals:
    void changed();

protected:
    // For a subclass serving the values from elsewhere.
    explicit ProductsAreaSettings(QObject* parent) : QObject(parent) { }

private:
    Preferences* m_preferences = nullptr;
};
