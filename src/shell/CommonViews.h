#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The rules behind the shared views (error panel, spice badge), usable from
// QML and C++ alike.
class CommonViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CommonViews* create(QQmlEngine*, QJSEngine*) { return new CommonViews; }

    // An error text that means the user lacks a permission.
    static bool permissionError(const QString& text);
    Q_INVOKABLE bool isPermissionError(const QString& text) const { return permissionError(text); }

    Q_INVOKABLE static int clampSpiceLevel(int level)
    {
        return level < 0 ? 0 : (level > 5 ? 5 : level);
    }
    Q_INVOKABLE static QString spiceLevelName(int level);
    Q_INVOKABLE static QString spiceTooltip(int level);
    Q_INVOKABLE static QString spiceAccessibleName(int level);
};
