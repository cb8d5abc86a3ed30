#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Holds the theme mode (system, light or dark), applies a change to the whole
// application and keeps it under the preferences key "theme_mode".
class ThemeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered at start-up")
    Q_PROPERTY(Mode themeMode READ themeMode NOTIFY themeModeChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeModeChanged)
    Q_PROPERTY(bool isLight READ isLight NOTIFY themeModeChanged)
    Q_PROPERTY(bool isSystem READ isSystem NOTIFY themeModeChanged)
public:
    enum Mode { System = 0, Light = 1, Dark = 2 }; // stored by index
    Q_ENUM(Mode)

    static QString preferenceKey() { return QStringLiteral("theme_mode"); }

    explicit ThemeController(Mode initial = System, QObject* parent = nullptr);
    ~ThemeController() override;

    // The stored mode; system when nothing (or an unknown index) is stored.
    static Mode loadSavedThemeMode();

    Mode themeMode() const { return m_mode; }
    bool isDark() const { return m_mode == Dark; }
    bool isLight() const { return m_mode == Light; }
    bool isSystem() const { return m_mode == System; }

    // Applies the mode at once, then stores its index; false when the store
    // could not be written (the mode stays applied).
    Q_INVOKABLE bool setThemeMode(Mode mode);

    // Whether the mode resolves to the dark look (system mode follows the
    // platform palette).
    bool resolvesDark() const;
    static bool platformPrefersDark();

signals:
    void themeModeChanged();

private:
    Mode m_mode;
};
