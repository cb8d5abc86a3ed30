#pragma once

#include <QObject>
#include <QString>

class Preferences;

// The device's category layout and hold-button settings as the category bars
// read them. The terminal serves them from its POS settings (a subclass in
// app/); this base reads the preferences store for the menu's own tests.
class CategoryLayoutSettings : public QObject {
    Q_OBJECT
public:
    // Below this window width the "auto" layout shows the strip alone.
    static constexpr double kAutoSideWidth = 1000;
    // Above this many categories "auto" adds the strip beside the side list.
    static constexpr int kAutoStripAbove = 12;

    struct Bars {
        bool horizontal = false;
        bool vertical = false;
        bool operator==(const Bars&) const = default;
    };

    explicit CategoryLayoutSettings(Preferences& preferences, QObject* parent = nullptr);

    // "vertical", "horizontal", "both" or "auto"; anything else reads "vertical".
    virtual QString layout() const { return m_layout; }
    virtual void setCategoryLayout(const QString& value);
    virtual bool showHoldButton() const { return m_showHold; }

    static QString normalised(const QString& value);
    static Bars resolveCategoryLayout(const QString& layout, int count, double width);
    Bars resolveCategoryLayout(int count, double width) const
    {
        return resolveCategoryLayout(layout(), count, width);
    }

signals:
    void changed();

protected:
    // For a subclass serving the values from elsewhere.
    explicit CategoryLayoutSettings(QObject* parent) : QObject(parent) { }

private:
    void load();

    Preferences* m_preferences = nullptr;
    QString m_layout;
    bool m_showHold = true;
};
