/*
 * Counts the system's screens and picks the one for the customer's window, both through
 * QGuiApplication.
 */
#include "DisplayScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
class SystemScreens final : public DisplayScreens {
public:
    int count() const override
    {
        // Without a GUI application object there are no screens to ask for, so the count is 0.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            ? int(QGuiApplication::screens().size())
            : 0;
    }
};
} // namespace

const DisplayScreens& DisplayScreens::system()
{
    static const SystemScreens screens;
    return screens;
}

QScreen* DisplayScreens::customerScreen()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    // With no primary screen the name is empty; when no screen is listed either, the result is
    // null.
    const QString primaryName = primary ? primary->name() : QString();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() != primaryName)
            return screen;
    }
    return primary;
}
