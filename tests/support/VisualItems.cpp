#include "VisualItems.h"

#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

bool laidOut(QQuickWindow* window, int ceilingMs)
{
    if (!window || !QQuickTest::qIsPolishScheduled(window))
        return true;
    QSignalSpy synced(window, &QQuickWindow::afterSynchronizing);
    window->requestUpdate();
    return synced.wait(ceilingMs);
}
