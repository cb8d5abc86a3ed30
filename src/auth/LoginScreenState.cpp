/*
 * Turns taps, typed text and key presses into changes of the PIN, the e-mail, the highlight and
 * the list flag, and starts the controller's login once the PIN is full. Between opened() and
 * closed() an event filter on the application feeds key presses to handleKey(), which reads them
 * as list navigation while the list is open and as PIN input once an employee is selected. The
 * private setters emit their signals on a real change, which is how the page's bindings follow.
 * The controller has to be set before opened(), since that call loads its list and is not repeated
 * by setController().
 */
#include "LoginScreenState.h"

#include "EnvironmentConfig.h"
#include "LoginController.h"
#include "StoreInfoManager.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

LoginScreenState::LoginScreenState(QObject* parent)
    : QObject(parent)
{
}

LoginScreenState::~LoginScreenState()
{
    // Takes the event filter off the application if the page is still open; after an earlier
    // closed() this does nothing.
    closed();
}

void LoginScreenState::setController(LoginController* controller)
{
    if (m_controller == controller)
        return;
    // The old controller must be cut off first, or its selection and loading changes would keep
    // signalling for a page that no longer shows it.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) {
        connect(controller, &LoginController::selectedUserChanged, this,
            &LoginScreenState::canSignInChanged);
        connect(controller, &LoginController::isLoadingChanged, this,
            &LoginScreenState::canSignInChanged);
    }
    emit controllerChanged();
    // The new controller may have another selection or loading state, so the answer can change
    // although the PIN did not.
    emit canSignInChanged();
}

bool LoginScreenState::canSignIn() const
{
    return m_controller && m_controller->hasSelectedUser() && m_pin.size() == kPinLength
        && !m_controller->isLoading();
}

void LoginScreenState::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    m_width = width;
    emit metricsChanged();
}

void LoginScreenState::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(m_height, height))
        return;
    m_height = height;
    emit metricsChanged();
}

// The path is worked out on each read. Its property shares metricsChanged, so a binding reads it
// again when the window size changes.
QString LoginScreenState::logoPath() const
{
    return StoreInfoManager::isRetail() ? QStringLiteral("assets/images/kavrin/retail/logo.png")
                                        : QStringLiteral("assets/images/kavrin/fnb/logo.png");
}

QString LoginScreenState::supportPhone() const
{
    return EnvironmentConfig::supportPhone();
}

QString LoginScreenState::supportEmail() const
{
    return EnvironmentConfig::supportEmail();
}

void LoginScreenState::opened()
{
    // Guards against a second opening, which would load the list and start MQTT again.
    if (m_active)
        return;
    m_active = true;
    if (m_controller) {
        m_controller->reloadUsers();
        // The returned task is dropped: the coroutine runs on by itself and the page does not wait
        // for the connection.
        m_controller->initializeMqttConnection();
    }
    qApp->installEventFilter(this);
}

void LoginScreenState::closed()
{
    if (!m_active)
        return;
    m_active = false;
    // The application object can already be gone when the destructor gets here during shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
    setListOpen(false);
    setHighlight(-1);
}

void LoginScreenState::setPin(const QString& pin)
{
    if (m_pin == pin)
        return;
    m_pin = pin;
    emit pinChanged();
    // canSignIn depends on the PIN length, so it is announced with each PIN change.
    emit canSignInChanged();
}

void LoginScreenState::setHighlight(int index)
{
    if (m_highlight == index)
        return;
    m_highlight = index;
    emit highlightIndexChanged();
}

void LoginScreenState::setListOpen(bool open)
{
    if (m_listOpen == open)
        return;
    m_listOpen = open;
    emit listOpenChanged();
}

void LoginScreenState::setEmail(const QString& email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
}

int LoginScreenState::rowCount() const
{
    return m_controller ? m_controller->filteredCount() : 0;
}

void LoginScreenState::onNumberTap(const QString& digit)
{
    if (m_pin.size() >= kPinLength)
        return;
    setPin(m_pin + digit);
    // The last digit submits by itself: with five digits held, the sixth tap fills the buffer and
    // logs in. Further taps are ignored until the buffer is shortened or cleared.
    if (m_pin.size() == kPinLength)
        handleLogin();
}

void LoginScreenState::onBackspace()
{
    if (!m_pin.isEmpty())
        setPin(m_pin.chopped(1));
}

void LoginScreenState::onClear()
{
    setPin(QString());
}

void LoginScreenState::handleLogin()
{
    if (m_pin.size() != kPinLength || !m_controller)
        return;
    runLogin(m_email.trimmed(), m_pin);
}

QCoro::Task<> LoginScreenState::runLogin(QString email, QString pin)
{
    // Either object may be destroyed while the login is suspended, so this one is checked again
    // before its PIN is touched. The arguments are taken by value because references would not
    // outlive the suspension.
    QPointer<LoginScreenState> self(this);
    QPointer<LoginController> controller(m_controller);
    co_await controller->login(email, pin);
    // login() does not throw, so the PIN is emptied after success and failure alike and the next
    // try starts from nothing.
    if (self)
        self->onClear();
}

void LoginScreenState::selectUser(int row)
{
    if (!m_active || !m_controller || row < 0 || row >= rowCount())
        return;
    // The entry is copied out before the controller is told of the selection, so the e-mail does
    // not depend on what that does to the list.
    const QVariantMap user = m_controller->filteredUsersList().at(row).toMap();
    m_controller->selectFilteredUser(row);
    setEmail(user.value(QStringLiteral("email")).toString());
    // Drops digits typed for the previously selected employee.
    onClear();
    setListOpen(false);
    setHighlight(-1);
    emit fieldFocusReleased();
}

void LoginScreenState::clearField()
{
    if (!m_active || !m_controller)
        return;
    m_controller->clearSelectedUser();
    m_controller->setSearchText(QString());
    setEmail(QString());
    setListOpen(false);
}

void LoginScreenState::onFieldTextEdited(const QString& text)
{
    if (!m_active || !m_controller)
        return;
    // The filter has to run before rowCount() is asked below, or the list would open or stay shut
    // by the previous text's matches.
    m_controller->setSearchText(text);
    setHighlight(-1);
    // The text as typed decides, spaces included; the controller filters on
    // the trimmed text.
    setListOpen(!text.isEmpty() && rowCount() > 0);
}

void LoginScreenState::closeList()
{
    setListOpen(false);
    setHighlight(-1);
}

bool LoginScreenState::handleKey(int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_listOpen) {
        const int rows = rowCount();
        if (rows == 0)
            return false;
        switch (key) {
        case Qt::Key_Down:
            // From no highlight (-1) Down gives row 0; on the last of three rows, 3 is clamped
            // back to 2 and the scroll offset is 140.
            setHighlight(std::clamp(m_highlight + 1, 0, rows - 1));
            emit scrollRequested(m_highlight * kRowStep);
            return true;
        case Qt::Key_Up:
            // With no highlight, -2 is raised to 0, so Up also lands on the first row.
            setHighlight(std::max(m_highlight - 1, 0));
            emit scrollRequested(m_highlight * kRowStep);
            return true;
        case Qt::Key_Escape:
            closeList();
            return true;
        default:
            break;
        }
        if (enter) {
            if (m_highlight >= 0 && m_highlight < rows)
                selectUser(m_highlight);
            // Enter is consumed even without a highlighted row, so it does not reach the page's
            // items while the list is open.
            return true;
        }
        return false;
    }
    // Without a selected employee the keys pass through, which leaves digits and Backspace to the
    // employee field.
    if (!m_controller || !m_controller->hasSelectedUser())
        return false;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        onNumberTap(QString::number(key - Qt::Key_0));
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
        onBackspace();
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        onClear();
        return true;
    default:
        // Enter is swallowed here without submitting; the login starts with the sixth digit.
        return enter;
    }
}

bool LoginScreenState::eventFilter(QObject* watched, QEvent* event)
{
    // Key events reach the window first and then its items: only the
    // window's delivery is looked at, so each key is handled once.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched))
        return handleKey(static_cast<QKeyEvent*>(event)->key());
    return QObject::eventFilter(watched, event);
}

LoginController* LoginScreenState::controller() const
{
    return m_controller;
}
