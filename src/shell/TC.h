#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class ThemeController;

// The theme colour roles: every screen takes its neutral colours from here
// while it builds. Until the application root is up every role gives its
// light colour, whatever the mode.
class TC : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor page READ page NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor chip READ chip NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor text1 READ text1 NOTIFY changed)
    Q_PROPERTY(QColor text2 READ text2 NOTIFY changed)
    Q_PROPERTY(QColor text3 READ text3 NOTIFY changed)
    Q_PROPERTY(QColor icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(QColor positive READ positive NOTIFY changed)
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
public:
    static TC& instance();
    static TC* create(QQmlEngine*, QJSEngine*);

    static bool isDark();
    static QColor page() { return pick("#0F0F0F", "#F5F5F5"); }
    static QColor card() { return pick("#1E1E1E", "#FFFFFF"); }
    static QColor surface() { return pick("#252525", "#FFFFFF"); }
    static QColor chip() { return pick("#2A2A2A", "#F5F5F5"); }
    static QColor border() { return pick("#2D2D2D", "#E8E8E8"); }
    static QColor divider() { return pick("#282828", "#F0F0F0"); }
    static QColor text1() { return pick("#E8E8E8", "#1A1A1A"); }
    static QColor text2() { return pick("#9E9E9E", "#616161"); }
    static QColor text3() { return pick("#616161", "#BDBDBD"); }
    static QColor icon() { return pick("#9E9E9E", "#757575"); }
    // The orange accent's pale ground (a chosen option, the total).
    static QColor tint() { return pick("#3A2A1A", "#FFF3E0"); }
    // The green's pale ground (what is applied or done).
    static QColor positive() { return pick("#1B2E1C", "#E8F5E9"); }

    // A brand or state colour written as text on the theme's grounds: as
    // given in light; in dark, the same hue lifted until it stands out
    // from the dark grounds. QML passes TC.isDark so the binding follows.
    Q_INVOKABLE static QColor readableTone(const QColor& tone, bool dark);

    // The application root says when it is built (and gone again).
    void setAppRootActive(bool active);
    void setThemeController(ThemeController* controller);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TC() = default;
    static QColor pick(const char* dark, const char* light)
    {
        return QColor(isDark() ? dark : light);
    }
    bool m_rootActive = false;
    QPointer<ThemeController> m_controller;
    QMetaObject::Connection m_modeConnection;
};
