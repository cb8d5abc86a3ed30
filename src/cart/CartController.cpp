#include "CartController.h"

#include "Preferences.h"

#include <QJsonDocument>

CartController::CartController(QObject* parent)
    : QObject(parent)
{
}

void CartController::addLine(const QJsonObject& line)
{
    m_lines.append(line);
    emit cartChanged();
}

void CartController::clearCart()
{
    m_lines = {};
    Preferences::instance().remove(storageKey());
    emit cartChanged();
}

QCoro::Task<> CartController::loadCartAfterLogin()
{
    const QString stored = Preferences::instance().getString(storageKey());
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    m_lines = doc.isArray() ? doc.array() : QJsonArray {};
    emit cartChanged();
    co_return;
}

void CartController::saveCartToStorage()
{
    Preferences::instance().setString(
        storageKey(), QString::fromUtf8(QJsonDocument(m_lines).toJson(QJsonDocument::Compact)));
}
