#include "QmlScreenHarness.h"

#include "PictureProvider.h"
#include "QmlMessages.h"
#include "VisualItems.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>

namespace {
QmlScreenHarness*& current()
{
    static QmlScreenHarness* h = nullptr;
    return h;
}
}

QmlScreenHarness::QmlScreenHarness(QObject* parent)
    : QObject(parent)
    , m_engine(std::make_unique<QQmlEngine>())
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // As the terminal's engine: the screens' pictures come through it.
    PictureProvider::install(*m_engine);
    m_engine->setOutputWarningsToStandardError(false);
    connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& e : errors) {
            record(e.toString());
            qInfo().noquote() << "QML warning:" << e.toString();
        }
    });
    m_outer = current();
    current() = this;
    m_previousHandler = qInstallMessageHandler(&QmlScreenHarness::handleMessage);
}

QmlScreenHarness::~QmlScreenHarness()
{
    // The screen's teardown may still warn (bindings reading a controller
    // already gone): everything goes before the record is judged.
    delete m_root.data();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_engine.reset();
    qInstallMessageHandler(m_previousHandler);
    current() = m_outer;
    if (!m_warnings.isEmpty() && QTest::currentTestFunction())
        QTest::qFail(qPrintable(QStringLiteral("QML warnings:\n") + warningReport()), __FILE__, __LINE__);
}

void QmlScreenHarness::expectWarning(const QString& text)
{
    m_expected << text;
    m_warnings.removeIf([&text](const QString& w) { return w.contains(text); });
}

void QmlScreenHarness::record(const QString& message)
{
    for (const QString& text : std::as_const(m_expected)) {
        if (message.contains(text))
            return;
    }
    m_warnings << message;
}

void QmlScreenHarness::handleMessage(
    QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QmlScreenHarness* h = current();
    if (h && isQmlWarning(type, context, message))
        h->record(message);
    if (h && h->m_previousHandler)
        h->m_previousHandler(type, context, message);
}

void QmlScreenHarness::setContextProperty(const QString& name, QObject* object)
{
    m_engine->rootContext()->setContextProperty(name, object);
}

QQuickItem* QmlScreenHarness::load(
    const QUrl& url, const QVariantMap& initialProperties, QSize size)
{
    QQmlComponent component(m_engine.get(), url);
    return create(component, initialProperties, size);
}

QQuickItem* QmlScreenHarness::loadInline(
    const QByteArray& qml, const QVariantMap& initialProperties, QSize size)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/harness/Inline.qml")));
    return create(component, initialProperties, size);
}

QQuickItem* QmlScreenHarness::create(
    QQmlComponent& component, const QVariantMap& initialProperties, QSize size)
{
    delete m_root.data();
    if (component.isError()) {
        for (const QQmlError& e : component.errors())
            m_warnings << e.toString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(initialProperties);
    if (!object) {
        for (const QQmlError& e : component.errors())
            m_warnings << e.toString();
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        m_warnings << QStringLiteral("root object is not an Item");
        delete object;
        return nullptr;
    }
    if (!m_window)
        m_window = std::make_unique<QQuickWindow>();
    m_window->resize(size);
    item->setParentItem(m_window->contentItem());
    if (item->width() <= 0 || item->height() <= 0) {
        item->setWidth(size.width());
        item->setHeight(size.height());
    }
    m_window->show();
    m_root = item;
    settle();
    return item;
}

QQuickItem* QmlScreenHarness::find(const QString& objectName) const
{
    return m_root ? m_root->findChild<QQuickItem*>(objectName) : nullptr;
}

QQuickItem* QmlScreenHarness::findInWindow(const QString& objectName) const
{
    return m_window ? visualItem(m_window->contentItem(), objectName) : nullptr;
}

void QmlScreenHarness::settle()
{
    // Queued calls, zero timers and the deletes of items a list let go run
    // first; then popups and pages come to rest and layouts place what moved.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!m_window)
        return;
    // A frame may start a transition (a popup shown by a layout's size):
    // at rest means both hold at once.
    for (int round = 0; round < 10; ++round) {
        if (!waitUntilAtRest() || !laidOut(m_window.get(), kCeilingMs)) {
            m_warnings << QStringLiteral("the screen did not come to rest");
            return;
        }
        if (!transitionRunning(m_window.get()))
            return;
    }
}

bool QmlScreenHarness::waitUntilAtRest()
{
    return QTest::qWaitFor([this] { return !transitionRunning(m_window.get()); },
        kCeilingMs);
}

bool QmlScreenHarness::tap(const QString& objectName)
{
    QQuickItem* item = nullptr;
    const bool ready = QTest::qWaitFor(
        [&] {
            item = findInWindow(objectName);
            return item && item->isVisible() && !transitionRunning(m_window.get());
        },
        kCeilingMs);
    if (!ready)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

QImage QmlScreenHarness::grab()
{
    return m_window ? m_window->grabWindow() : QImage();
}

QColor QmlScreenHarness::colourAt(const QImage& grab, const QQuickItem* item, QPointF at)
{
    const QPointF scene = item->mapToScene(at) * grab.devicePixelRatio();
    return grab.pixelColor(scene.toPoint());
}

bool QmlScreenHarness::sameColour(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
}

void QmlScreenHarness::useMaterialStyle()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

QImage QmlScreenHarness::grabAndKeep(const QString& name)
{
    const QImage image = grab();
    const QByteArray dir = qgetenv("BRELVO_SCREENSHOTS");
    if (!image.isNull() && !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
    return image;
}
