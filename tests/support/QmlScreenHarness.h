#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQuickWindow;

// Loads a QML screen offscreen into its own window, with fake controllers
// set as context properties, and records every QML warning, TypeError,
// ReferenceError, binding loop, "Component is not ready" and "QQmlContext:"
// message. The test fails when warnings() is not empty, and at the latest
// when the harness goes (the end of the test function, or cleanup() for a
// harness kept by the test object) with the recorded texts in the failure.
// The QML modules of the screen must be linked into the test (linking a QML
// plugin library imports it).
class QmlScreenHarness : public QObject {
    Q_OBJECT
public:
    explicit QmlScreenHarness(QObject* parent = nullptr);
    ~QmlScreenHarness() override;

    QQmlEngine& engine() { return *m_engine; }
    void setContextProperty(const QString& name, QObject* object);

    // Creates the component (an Item) in a window of the given size; null on
    // error (the errors are in warnings()).
    QQuickItem* load(
        const QUrl& url, const QVariantMap& initialProperties = {}, QSize size = { 1280, 800 });
    QQuickItem* loadInline(const QByteArray& qml, const QVariantMap& initialProperties = {},
        QSize size = { 1280, 800 });

    QQuickItem* root() const { return m_root; }
    QQuickWindow* window() const { return m_window.get(); }
    // A descendant of the root by objectName.
    QQuickItem* find(const QString& objectName) const;
    // Any item of the window by objectName, walking the visual tree, so
    // popups and repeater delegates are found too.
    QQuickItem* findInWindow(const QString& objectName) const;
    // The longest wait on the screen: it only ends a test that went wrong.
    static constexpr int kCeilingMs = 20000;

    // Runs what the last step posted, then waits until the screen is at
    // rest and laid out (no wall time: what comes later, an answer or a
    // timer, is waited for on its own condition, with QTRY_*). A screen
    // still moving at the ceiling fails the test.
    void settle();
    // Waits until no popup is opening or closing and no page is sliding
    // in; false when the screen still moves at the ceiling.
    bool waitUntilAtRest();
    // Clicks the centre of the item by objectName once it shows and the
    // screen is at rest (a disabled item is tapped too: the test may mean
    // it); false when that did not come.
    bool tap(const QString& objectName);
    QImage grab();
    // A grab that, with BRELVO_SCREENSHOTS naming a folder, is also kept
    // there as name + ".png".
    QImage grabAndKeep(const QString& name);

    // The colour a grab shows at a point of an item (item coordinates).
    static QColor colourAt(const QImage& grab, const QQuickItem* item, QPointF at);
    // True when two drawn colours differ by no more than antialiasing and
    // blending do.
    static bool sameColour(const QColor& a, const QColor& b);
    // Screens drawn in the Material style, as the terminal runs them; call
    // before the test program loads its first screen.
    static void useMaterialStyle();

    // A warning the test provokes on purpose (a file that is no picture):
    // recorded warnings containing the text do not count.
    void expectWarning(const QString& text);

    QStringList warnings() const { return m_warnings; }
    QString warningReport() const { return m_warnings.join(QLatin1Char('\n')); }

private:
    QQuickItem* create(
        class QQmlComponent& component, const QVariantMap& initialProperties, QSize size);
    static void handleMessage(
        QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    void record(const QString& message);

    QStringList m_warnings;
    QStringList m_expected;
    QtMessageHandler m_previousHandler = nullptr;
    QmlScreenHarness* m_outer = nullptr;
};
