#include "TerminalHarness.h"

#include "AppNavigator.h"
#include "AppStartup.h"
#include "CartController.h"
#include "DemoFloor.h"
#include "DemoSeed.h"
#include "DemoUpdateFeed.h"
#include "EscPosDecoder.h"
#include "TillRuleWait.h"
#include "LoopbackPrinterRecord.h"
#include "OffersController.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "PrinterStorage.h"
#include "QmlMessages.h"
#include "ServiceRegistry.h"
#include "SyncService.h"
#include "TerminalApplication.h"
#include "TestGroup.h"
#include "ThemeController.h"
#include "VisualItems.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtDebug>

#include <algorithm>
#include <memory>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {
TerminalHarness*& current()
{
    static TerminalHarness* h = nullptr;
    return h;
}

// Shown to a person: visible, not transparent and of some size, up to the root.
bool shown(const QQuickItem* item)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (i->opacity() <= 0)
            return false;
    }
    return true;
}

// Its centre is inside the window and inside every clipping item around it
// (a list's rows scrolled away are not on the screen).
bool onScreen(const QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!item->window() || !QRectF(QPointF(0, 0), item->window()->size()).contains(centre))
        return false;
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (i->clip() && !i->contains(i->mapFromScene(centre)))
            return false;
    }
    return true;
}

QString textOf(const QQuickItem* item)
{
    const QVariant text = item->property("text");
    return text.typeId() == QMetaType::QString ? text.toString() : QString();
}

// Every shown item in the order of the visual tree (popups come after the
// page they cover).
void walk(QQuickItem* item, const std::function<void(QQuickItem*)>& visit)
{
    // A container may have no size of its own; its children still show.
    if (item->parentItem() && (!item->isVisible() || item->opacity() <= 0))
        return;
    visit(item);
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        walk(child, visit);
}

}

TerminalHarness::TerminalHarness(QObject* parent)
    : QObject(parent)
{
    current() = this;
    m_previousHandler = qInstallMessageHandler(&TerminalHarness::handleMessage);
    Clock::setInstance(&clock());
    // A child runs in its parent's HOME, against its parent's world.
    if (isChild())
        return;
    m_env.emplace();
    m_backOffice = std::make_unique<FakeBackOffice>();
    m_broker = std::make_unique<MqttBroker>();
    m_receipt = std::make_unique<LoopbackPrinter>();
    m_kitchen = std::make_unique<LoopbackPrinter>();
    DemoSeed::seed(*m_backOffice);
    DemoUpdateFeed::seed(*m_backOffice, QStringLiteral(BRELVO_VERSION));
    if (!m_backOffice->listen())
        fail(QStringLiteral("the fake back office cannot listen"));
    if (!m_broker->start())
        fail(QStringLiteral("the demo broker did not start: ") + m_broker->error());
    // Two network printers are two addresses: the terminal tells them apart by theirs.
    if (!m_receipt->start() || !m_kitchen->start(LoopbackPrinter::Mode::capture, QHostAddress(QStringLiteral("127.0.0.2"))))
        fail(QStringLiteral("the loopback printers did not start"));
    DemoFloor::announceTableChanges(*m_backOffice, m_broker->port(), this);
    // The environment file scripts/run writes for its demo outlet.
    const QString envFile = QDir(home()).filePath(QStringLiteral("demo.env"));
    QFile env(envFile);
    const QString api = m_backOffice->apiBase();
    const QString text = QStringLiteral(
        "API_BASE_URL=%1\nENVIRONMENT=local\nDEBUG_MODE=true\nDEVICE_TYPE=pos\nBRANCH_ID=1\n"
        "SETTINGS_PIN=1234\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%2\nDEMO_MODE=true\n"
        "MAPS_API_HOST=%3\nMAPS_API_KEY=demo-maps-key\nUPDATE_FEED_BASE=%3/updates\n")
                             .arg(api)
                             .arg(m_broker->port())
                             .arg(m_backOffice->baseUrl());
    if (!env.open(QIODevice::WriteOnly) || env.write(text.toUtf8()) < 0)
        fail(QStringLiteral("cannot write ") + envFile);
    env.close();
    qputenv("BRELVO_ENV_FILE", envFile.toLocal8Bit());
}

TerminalHarness::~TerminalHarness()
{
    stop();
    m_child.reset(); // killed, if it still runs
    clock().release();
    if (!isChild())
        qunsetenv("BRELVO_ENV_FILE");
    qInstallMessageHandler(m_previousHandler);
    current() = nullptr;
    if (!m_warnings.isEmpty() && QTest::currentTestFunction())
        QTest::qFail(qPrintable(QStringLiteral("QML warnings during the journey:\n")
                         + m_warnings.join(QLatin1Char('\n'))),
            __FILE__, __LINE__);
}

// ------------------------------------------------------------ life

bool TerminalHarness::start()
{
    if (m_startup)
        return fail(QStringLiteral("the terminal is already running"));
    if (m_starts == 0 && !m_failure.isEmpty())
        return false; // the world around it did not come up
    if (m_starts++ == 0)
        prepare();
    m_startup = std::make_unique<AppStartup>();
    AppStartup* startup = m_startup.get();
    QMetaObject::invokeMethod(startup, [startup] { startup->run(); }, Qt::QueuedConnection);
    m_firstFrameMs.reset();
    if (!waitFor([this] { return window() && window()->property("appStarted").toBool(); },
            QStringLiteral("the terminal to start")))
        return false;
    // The terminal counts its update checks from the first frame after its
    // start: the first one seen from here is that frame or one just after.
    auto frame = std::make_shared<QMetaObject::Connection>();
    *frame = connect(
        window(), &QQuickWindow::frameSwapped, this,
        [this, frame] {
            QObject::disconnect(*frame);
            if (!m_firstFrameMs)
                m_firstFrameMs = clock().monotonicMs();
        },
        Qt::QueuedConnection);
    window()->update();
    // For a person looking at the journey's screens in the dark theme.
    if (qEnvironmentVariable("BRELVO_JOURNEY_THEME") == QLatin1String("dark"))
        ServiceRegistry::instance().find<ThemeController>()->setThemeMode(ThemeController::Dark);
    return waitForItem(QStringLiteral("outlet:") + QLatin1String(kDemoOutlet))
        && waitFor([this] { return m_firstFrameMs.has_value(); }, QStringLiteral("the terminal's first frame"));
}

bool TerminalHarness::restartBackOffice()
{
    if (!m_backOffice)
        return fail(QStringLiteral("a child has no back office of its own"));
    m_backOffice->refuse();
    DemoSeed::seed(*m_backOffice);
    DemoUpdateFeed::seed(*m_backOffice, QStringLiteral(BRELVO_VERSION));
    if (!m_backOffice->resume())
        return fail(QStringLiteral("the fake back office did not come back on its port"));
    return true;
}

bool TerminalHarness::pickOutlet(const QString& outletType)
{
    return click(QStringLiteral("outlet:") + outletType) && waitForRoute(QStringLiteral("/login"))
        && waitForItem(QStringLiteral("employeeField"));
}

bool TerminalHarness::login(const QString& name, const QString& pin)
{
    return signIn(name, pin)
        && waitFor([this] { return !route().isEmpty() && route() != QLatin1String("/login"); },
            QStringLiteral("the login screen to be left"));
}

bool TerminalHarness::signIn(const QString& name, const QString& pin)
{
    // Typing a name opens the list of the staff it matches.
    if (!typeInto(QStringLiteral("employeeField"), name.section(QLatin1Char(' '), 0, 0))
        || !waitForItem(QStringLiteral("employeeList")) || !click(QStringLiteral("employeeRow0")))
        return false;
    for (const QChar digit : pin) {
        if (!click(QStringLiteral("keypadKey") + digit))
            return false;
    }
    // The last digit may sign in by itself.
    const auto signedIn = [this] { return !route().isEmpty() && route() != QLatin1String("/login"); };
    if (!waitFor([&] { return signedIn() || find(QStringLiteral("signInButton")); },
            QStringLiteral("the sign-in button")))
        return false;
    return signedIn() || !find(QStringLiteral("signInButton"))->isEnabled()
        || click(QStringLiteral("signInButton"));
}

bool TerminalHarness::openTillIfAsked(const QString& openingBalance)
{
    // Whether the till comes first is the branch's word: a fresh terminal's
    // "Open Till" waits for its answer.
    if (!waitFor([] { return !TillRuleWait::instance().waiting(); }, QStringLiteral("the branch's till settings")))
        return false;
    if (!waitFor([this] { return route() != QLatin1String("/till-opening") || find(QStringLiteral("openTillButton")); },
            QStringLiteral("the till opening form")))
        return false;
    if (route() != QLatin1String("/till-opening"))
        return true;
    return typeInto(QStringLiteral("openingBalance"), openingBalance) && click(QStringLiteral("openTillButton"))
        && waitFor([this] { return route() != QLatin1String("/till-opening"); },
            QStringLiteral("the till to open"));
}

bool TerminalHarness::openFromDrawer(const QString& label)
{
    return click(QStringLiteral("appBarDrawerButton")) && click(QStringLiteral("drawerEntry:") + label);
}

bool TerminalHarness::startSelling(const QString& name, const QString& pin, const QString& outletType)
{
    if (!start() || !pickOutlet(outletType) || !login(name, pin) || !openTillIfAsked())
        return false;
    if (route() != QLatin1String("/menu") && !openFromDrawer(QStringLiteral("POS")))
        return false;
    return openTillIfAsked() && waitForItem(QStringLiteral("menuScreen"));
}

bool TerminalHarness::tapItem(const QString& category, const QString& item)
{
    return click(category) && click(item)
        && waitFor(
            [&] {
                const QStringList lines = objectNames(QStringLiteral("cartLine_"));
                return std::any_of(lines.begin(), lines.end(),
                    [&](const QString& line) { return textsIn(line).contains(item); });
            },
            item + QStringLiteral(" in the cart"));
}

void TerminalHarness::stop()
{
    if (!m_startup)
        return;
    // A killed terminal runs no teardown: what the screens say while the
    // harness takes them down is not part of the journey.
    m_stopping = true;
    // The login's menu prefetch, the menu's first pull and an order push go
    // on after the screens that started them: a journey ends with every
    // pass it started, so no store of theirs is left half done behind the stop.
    if (QPointer<SyncService> sync = ServiceRegistry::instance().find<SyncService>())
        waitFor([&sync] { return !sync || !sync->hasPassRunning(); }, QStringLiteral("the sync passes to end"));
    // So do its prints and printer checks (the drawer's kick after a bill):
    // a connect answered after the stop would land in a manager gone.
    if (QPointer<PrinterProvider> printers = ServiceRegistry::instance().find<PrinterProvider>())
        waitFor([&printers] { return !printers || !printers->manager() || !printers->manager()->hasJobRunning(); },
            QStringLiteral("the print jobs to end"));
    m_startup.reset(); // the window and its engine, while their services live
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ServiceRegistry::instance().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TillRuleWait::instance().settle(); // the next terminal starts without a wait
    m_stopping = false;
}

void TerminalHarness::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    prepareTerminalApplication(*qGuiApp);
    // Saved once, by the journey's process: a child finds them in HOME.
    if (m_savePrinters && !isChild())
        PrinterStorage::create()->saveConnectedPrinters(
            { loopbackPrinter(QStringLiteral("counter"), *m_receipt),
                loopbackPrinter(QStringLiteral("kitchen"), *m_kitchen, PrinterPurpose::kot, QStringLiteral("Kitchen")) });
}

QString TerminalHarness::home() const
{
    return m_env ? m_env->root() : QDir::homePath();
}

// ------------------------------------------------------------ a child

namespace {
constexpr auto kChildVariable = "BRELVO_JOURNEY_CHILD";
constexpr auto kChildSays = "journey child: ";
}

bool TerminalHarness::isChild()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

bool TerminalHarness::startChild(const QString& testFunction)
{
    if (isChild() || m_child)
        return fail(QStringLiteral("a child runs already"));
    if (!m_failure.isEmpty())
        return false; // the world around it did not come up
    prepare();
    m_child = std::make_unique<QProcess>();
    m_child->setProcessChannelMode(QProcess::MergedChannels);
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment << QLatin1String(kChildVariable) + QStringLiteral("=1");
    m_child->setEnvironment(environment);
    connect(m_child.get(), &QProcess::readyRead, this, &TerminalHarness::readChild);
    // A program of several test classes is told the class first.
    QStringList arguments { testFunction };
    if (const QString group = QString::fromUtf8(TestGroup::pickedClass()); !group.isEmpty())
        arguments.prepend(group);
    m_child->start(QCoreApplication::applicationFilePath(), arguments);
    return m_child->waitForStarted() || fail(QStringLiteral("the child did not start: ") + m_child->errorString());
}

void TerminalHarness::readChild()
{
    m_childOutput += m_child->readAll();
}

bool TerminalHarness::waitForChild(const QString& line)
{
    const QByteArray said = kChildSays + line.toUtf8() + '\n';
    const bool heard = m_child
        && waitFor([&] { return m_childOutput.contains(said) || m_child->state() == QProcess::NotRunning; },
            QStringLiteral("the child to say \"%1\"").arg(line), kChildCeilingMs);
    if (m_child)
        readChild();
    if (heard && m_childOutput.contains(said))
        return true;
    return fail(QStringLiteral("the child did not say \"%1\"; it wrote:\n%2")
                    .arg(line, QString::fromUtf8(m_childOutput)));
}

void TerminalHarness::tellChild(const QString& line)
{
    if (m_child)
        m_child->write(line.toUtf8() + '\n');
}

void TerminalHarness::killChild()
{
    if (!m_child)
        return;
    m_child->kill(); // SIGKILL
    m_child->waitForFinished();
    readChild();
    m_child.reset();
}

bool TerminalHarness::tellParent(const QString& line)
{
    if (!m_warnings.isEmpty())
        return fail(QStringLiteral("a QML warning before telling the journey \"%1\"").arg(line));
    std::fputs(kChildSays, stdout);
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return true;
}

bool TerminalHarness::waitForParent(const QString& line)
{
    const QByteArray said = line.toUtf8() + '\n';
    return waitFor(
        [&] {
            // The parent's lines come on stdin, a pipe: read what is there.
            pollfd in { STDIN_FILENO, POLLIN, 0 };
            char c = 0;
            while (::poll(&in, 1, 0) > 0 && (in.revents & POLLIN) && ::read(STDIN_FILENO, &c, 1) == 1)
                m_fromParent += c;
            return m_fromParent.contains(said);
        },
        QStringLiteral("the journey to say \"%1\"").arg(line));
}

bool TerminalHarness::awaitKill()
{
    // The terminal runs on until the journey kills it.
    return waitFor([] { return false; }, QStringLiteral("the journey to kill this terminal"));
}

// ------------------------------------------------------------ finding

QQuickWindow* TerminalHarness::window() const
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->property("appStarted").isValid())
            return quick;
    }
    return nullptr;
}

QString TerminalHarness::route() const
{
    auto* navigator = ServiceRegistry::instance().find<AppNavigator>();
    return navigator ? navigator->currentRoute() : QString();
}

QQuickItem* TerminalHarness::searchRoot(const QString& within) const
{
    QQuickWindow* w = window();
    return !w ? nullptr : within.isEmpty() ? w->contentItem() : find(within);
}

namespace {
// The last match in the order of the visual tree: the topmost of several.
QQuickItem* lastMatch(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches)
{
    QQuickItem* found = nullptr;
    if (root) {
        walk(root, [&](QQuickItem* item) {
            if (matches(item))
                found = item;
        });
    }
    return found;
}
}

QQuickItem* TerminalHarness::find(const QString& objectName, const QString& within) const
{
    return lastMatch(searchRoot(within),
        [&](QQuickItem* item) { return item->objectName() == objectName && shown(item); });
}

QQuickItem* TerminalHarness::findText(const QString& text, const QString& within) const
{
    return lastMatch(searchRoot(within),
        [&](QQuickItem* item) { return shown(item) && textOf(item) == text && onScreen(item); });
}

namespace {
QStringList textsUnder(QQuickItem* root)
{
    QStringList texts;
    if (root) {
        walk(root, [&](QQuickItem* item) {
            const QString text = textOf(item);
            if (!text.isEmpty() && shown(item))
                texts << text;
        });
    }
    return texts;
}
}

QStringList TerminalHarness::screenTexts() const
{
    return textsUnder(searchRoot({}));
}

QStringList TerminalHarness::textsIn(const QString& objectName) const
{
    return textsUnder(find(objectName));
}

QStringList TerminalHarness::objectNames(const QString& prefix) const
{
    QStringList names;
    if (QQuickWindow* w = window()) {
        walk(w->contentItem(), [&](QQuickItem* item) {
            if (item->objectName().startsWith(prefix) && shown(item))
                names << item->objectName();
        });
    }
    return names;
}

QStringList TerminalHarness::textsContaining(const QString& part) const
{
    QStringList texts = screenTexts();
    texts.removeIf([&part](const QString& t) { return !t.contains(part); });
    return texts;
}

// ------------------------------------------------------------ acting

bool TerminalHarness::click(const QString& objectNameOrText, const QString& within)
{
    // Found anew at each look: a list may make its rows again (a model
    // reset) between finding the item and its page settling.
    return tap([&] {
        QQuickItem* item = find(objectNameOrText, within);
        return item ? item : findText(objectNameOrText, within);
    },
        QStringLiteral("\"%1\"").arg(objectNameOrText));
}

bool TerminalHarness::clickHolding(const QString& objectName, Qt::KeyboardModifiers modifiers)
{
    return tap([&] { return find(objectName); }, QStringLiteral("\"%1\"").arg(objectName), modifiers);
}

bool TerminalHarness::click(QQuickItem* item)
{
    QPointer<QQuickItem> target(item);
    return tap([&] { return target.data(); }, item ? QStringLiteral("\"%1\"").arg(item->objectName()) : QString());
}

namespace {
// Scrolls the lists around the item until it shows whole, as a person
// would before tapping it.
void scrollIntoView(QQuickItem* item)
{
    for (QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (!i->inherits("QQuickFlickable"))
            continue;
        auto* content = i->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QRectF at = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const double view = i->height();
        const double top = i->property("contentY").toDouble();
        if (at.top() >= top && at.bottom() <= top + view)
            continue;
        const double origin = i->property("originY").toDouble();
        const double furthest = std::max(origin, origin + i->property("contentHeight").toDouble() - view);
        i->setProperty("contentY", std::clamp(at.center().y() - view / 2, origin, furthest));
    }
    QCoreApplication::processEvents();
}
}

bool TerminalHarness::laidOut()
{
    return ::laidOut(window(), kCeilingMs) || fail(QStringLiteral("the screen never drew its next frame"));
}

bool TerminalHarness::tapAt(QPoint scenePoint)
{
    if (!waitForRest(QStringLiteral("the screen to settle")) || !laidOut())
        return false;
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, scenePoint);
    pace();
    return m_warnings.isEmpty() || fail(QStringLiteral("a QML warning after the tap"));
}

bool TerminalHarness::tap(
    const std::function<QQuickItem*()>& locate, const QString& what, Qt::KeyboardModifiers modifiers)
{
    QQuickItem* target = nullptr;
    const auto settled = [&] {
        // A page transition swallows a tap, as it does a person's; a popup
        // opening or closing moves its content or keeps its modal shade; an
        // open modal one over the item (a progress box) takes the tap.
        target = locate();
        return target && target->isEnabled() && atRest() && !underModalPopup(target)
            && !underNotice(target, find(QStringLiteral("notice")));
    };
    const QString settling = what + QStringLiteral(" to show, enabled, and the page to settle with no modal popup over it")
        + restNote();
    if (!waitFor(settled, settling))
        return false;
    // Scrolling ran events: laid out, settled again (the item found anew),
    // and then tapped at once. A list that changed meanwhile (the drawer's
    // entries follow the sync) may have moved the item again: scrolled to
    // once more while it still moves, as a person would.
    const QRectF area(QPointF(0, 0), window()->size());
    QPointF centre;
    for (int round = 0; round < 20; ++round) {
        const QPointF before = centre;
        scrollIntoView(target);
        if (!laidOut() || !waitFor(settled, settling))
            return false;
        centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        if (area.contains(centre) || (round > 0 && centre == before))
            break;
    }
    if (!area.contains(centre))
        return fail(QStringLiteral("\"%1\" (%2) is outside the window at %3,%4")
                        .arg(target->objectName(), textOf(target))
                        .arg(centre.x())
                        .arg(centre.y()));
    QTest::mouseClick(window(), Qt::LeftButton, modifiers, centre.toPoint());
    pace();
    return m_warnings.isEmpty() || fail(QStringLiteral("a QML warning after the click"));
}

bool TerminalHarness::typeInto(const QString& objectName, const QString& text)
{
    if (!click(objectName))
        return false;
    type(text);
    return m_warnings.isEmpty() || fail(QStringLiteral("a QML warning while typing"));
}

void TerminalHarness::type(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window(), c.toLatin1());
    pace();
}

bool TerminalHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!waitForRest(QStringLiteral("the screen to settle before a key")))
        return false;
    QTest::keyClick(window(), key, modifiers);
    pace();
    return m_warnings.isEmpty() || fail(QStringLiteral("a QML warning after the key"));
}

bool TerminalHarness::clickWith(Qt::MouseButton button)
{
    if (!waitForRest(QStringLiteral("the screen to settle before a click")))
        return false;
    QTest::mouseClick(window(), button, Qt::NoModifier, QPoint(window()->width() / 2, window()->height() / 2));
    pace();
    return m_warnings.isEmpty() || fail(QStringLiteral("a QML warning after the click"));
}

void TerminalHarness::pace() const
{
    // For a person watching on a display; off in the tests.
    static const int ms = qEnvironmentVariableIntValue("BRELVO_JOURNEY_SLOW");
    QTest::qWait(ms > 0 ? ms : 0);
}

// ------------------------------------------------------------ waiting

bool TerminalHarness::waitFor(const std::function<bool()>& condition, const QString& what, int ceilingMs)
{
    // The ceiling only ends a journey that went wrong; nothing is timed.
    QElapsedTimer ceiling;
    ceiling.start();
    for (;;) {
        if (!m_warnings.isEmpty())
            return fail(QStringLiteral("a QML warning while waiting for ") + what);
        if (condition())
            return true;
        if (ceiling.elapsed() > ceilingMs)
            return fail(QStringLiteral("waited in vain for %1 (route \"%2\")").arg(what, route()));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(5);
    }
}

bool TerminalHarness::waitForRoute(const QString& wanted)
{
    return waitFor([&] { return route() == wanted; }, QStringLiteral("the route ") + wanted);
}

bool TerminalHarness::waitForText(const QString& text)
{
    return waitFor([&] { return showsText(text); }, QStringLiteral("the text \"%1\"").arg(text));
}

bool TerminalHarness::waitForItem(const QString& objectName)
{
    return waitFor([&] { return find(objectName) != nullptr && atRest(); },
               QStringLiteral("\"%1\" to show, at rest").arg(objectName) + restNote())
        && laidOut();
}

bool TerminalHarness::atRest() const
{
    return !transitionRunning(window()) && (m_actingDuringWork > 0 || !workPending());
}

QString TerminalHarness::restNote() const
{
    return clock().held() && m_actingDuringWork == 0
        ? QStringLiteral(" (the clock is held: the terminal's pending work waits for it)")
        : QString();
}

bool TerminalHarness::waitForRest(const QString& what)
{
    return waitFor([this] { return atRest(); }, what + restNote());
}

// ------------------------------------------------------------ the clock

void TerminalHarness::moveClock(qint64 ms)
{
    clock().advance(ms);
}

void TerminalHarness::moveClockToAfterFirstFrame(qint64 ms)
{
    const qint64 since = m_firstFrameMs ? *m_firstFrameMs : clock().monotonicMs();
    clock().advance(std::max<qint64>(0, since + ms - clock().monotonicMs()));
}

bool TerminalHarness::workPending() const
{
    auto& services = ServiceRegistry::instance();
    const auto* cart = services.find<CartController>();
    const auto* offers = services.find<OffersController>();
    return (cart && cart->hasPendingWork()) || (offers && offers->analysisPending());
}

bool TerminalHarness::whileWorkPending(const std::function<bool()>& acts)
{
    ++m_actingDuringWork;
    const bool done = acts();
    --m_actingDuringWork;
    return done;
}

// ------------------------------------------------------------ the world

QStringList TerminalHarness::printedLines(const LoopbackPrinter& printer, qsizetype fromJob)
{
    QStringList lines;
    for (const QByteArray& capture : printer.captures().mid(fromJob)) {
        for (const EscPosElement& e : EscPosDecoder::decode(capture)) {
            if (e.kind == EscPosElement::Kind::text)
                lines << e.text;
        }
    }
    return lines;
}

QList<QJsonObject> TerminalHarness::postedOrders() const
{
    QList<QJsonObject> orders;
    // Dine-in orders go to the one path, takeaway and delivery to the other.
    for (const RecordedRequest& r : m_backOffice->requests()) {
        if (r.method == "POST" && (r.path == QLatin1String("/pos/orders") || r.path == QLatin1String("/admin/pos")))
            orders << r.json();
    }
    return orders;
}

// ------------------------------------------------------------ failures

bool TerminalHarness::fail(const QString& why)
{
    m_failure = why;
    grab(QStringLiteral("journey-failure"));
    return false;
}

void TerminalHarness::grab(const QString& name) const
{
    const QString dir = qEnvironmentVariable("BRELVO_SCREENSHOTS");
    if (!dir.isEmpty() && window())
        window()->grabWindow().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QString TerminalHarness::failure() const
{
    QString text = m_failure;
    if (!m_warnings.isEmpty())
        text += QStringLiteral("\nQML warnings:\n") + m_warnings.join(QLatin1Char('\n'));
    text += QStringLiteral("\nOn screen: ") + screenTexts().join(QStringLiteral(" | "));
    return text;
}

void TerminalHarness::record(const QString& message)
{
    if (!m_stopping)
        m_warnings << message;
}

void TerminalHarness::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    TerminalHarness* h = current();
    if (h && isQmlWarning(type, context, message)) {
        // With its file and line where the message carries none in its text.
        QString where;
        if (context.file && !message.contains(QLatin1String(".qml:")))
            where = QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(context.file)).arg(context.line);
        h->record(message + where);
    }
    if (h && h->m_previousHandler)
        h->m_previousHandler(type, context, message);
}
