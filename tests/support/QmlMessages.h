#pragma once

#include <QString>
#include <QtGlobal>

// Whether a message is a QML warning or error that fails a screen test: of
// the engine, a binding loop, a script's console (not its debug or info
// lines). Some come without a file or a QML category ("QQmlComponent:
// Component is not ready", a binding loop of a C++ property, "QQmlContext:
// Cannot set property on internal context." from a view's delegates).
inline bool isQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QLatin1String category(context.category ? context.category : "");
    static const QLatin1String texts[] = { QLatin1String(".qml:"), QLatin1String("qrc:/"),
        QLatin1String("TypeError"), QLatin1String("ReferenceError"), QLatin1String("Binding loop"),
        QLatin1String("binding loop"), QLatin1String("Component is not ready"),
        QLatin1String("QQmlContext:"), QLatin1String("Unable to assign"),
        QLatin1String("outside its creation context") };
    if (category.startsWith(QLatin1String("qml")) || category.startsWith(QLatin1String("js"))
        || category.startsWith(QLatin1String("qt.qml")))
        return true;
    for (const QLatin1String& text : texts) {
        if (message.contains(text))
            return true;
    }
    return false;
}
