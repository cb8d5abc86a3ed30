/*
 * Applies process-wide Qt settings, so it needs the application object to exist already and has to
 * run before the first QML loads: the Quick Controls style can't be changed after that.
 */
#include "TerminalApplication.h"

#include "AppPaths.h"
#include "FontFallbacks.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_CartPanelPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_CartPlugin)

void prepareTerminalApplication(QGuiApplication& app)
{
    AppPaths::setApplicationIdentity();
    QCoreApplication::setApplicationVersion(QStringLiteral(BRELVO_VERSION));
    app.setProperty("buildNumber", QStringLiteral(BRELVO_BUILD_NUMBER)); // shown by Version & Updates
    QQuickStyle::setStyle(QStringLiteral("Material"));
    FontFallbacks::tryScreensFontsFirst();
    QGuiApplication::setFont(QFont(QStringLiteral("Quicksand"))); // the house typeface
    // Default-constructed QLocale objects now follow en_US whatever the machine's own locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
