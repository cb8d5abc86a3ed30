#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Preferences;

// The device's picture, items-per-row and item-card settings of the
// products area, kept in the preferences store.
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
    bool showImages() const;
    // "pos_grid_columns"; 0 means automatic.
    int savedGridColumns() const;
    // "show_menu_cards"; retail outlets start without the cards.
    bool showMenuCards() const;
    // Sets and stores the item-card flag at once.
    Q_INVOKABLE void setTempShowMenuCards(bool on);

signals:
    void changed();

private:
    Preferences& m_preferences;
};
