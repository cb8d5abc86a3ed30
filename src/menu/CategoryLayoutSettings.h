#pragma once

#include <QObject>
#include <QString>

class Preferences;

// The device's category layout and hold-button settings as the category bars
// read them ("pos_category_layout", "show_hold_button"). Stands in for the
// POS settings controller until the settings screens bring theirs; the
// composition root registers one over the preferences store.
class CategoryLayoutSettings : public QObject {
    Q_OBJECT
public:
    static inline const QString kLayoutKey = QStringLiteral("pos_category_layout");
    static inline const QString kHoldKey = QStringLiteral("show_hold_button");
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
    QString layout() const { return m_layout; }
    void setCategoryLayout(const QString& value);
    bool showHoldButton() const { return m_showHold; }

    static QString normalised(const QString& value);
    static Bars resolveCategoryLayout(const QString& layout, int count, double width);
    Bars resolveCategoryLayout(int count, double width) const
    {
        return resolveCategoryLayout(m_layout, count, width);
    }

signals:
    void changed();

private:
    void load();

    Preferences& m_preferences;
    QString m_layout;
    bool m_showHold = true;
};
