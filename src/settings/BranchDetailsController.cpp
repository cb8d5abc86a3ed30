#include "BranchDetailsController.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLocale>

#include <stdexcept>

namespace {
bool routeArgumentPresent(const QVariantMap& arguments, const QString& key)
{
    const auto it = arguments.constFind(key);
    return it != arguments.constEnd() && it->isValid() && !it->isNull();
}

QString routeArgumentsText(const QVariant& value)
{
    return QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantList { value }).toJson(QJsonDocument::Compact))
        .chopped(1)
        .mid(1);
}

// The page's own reading of the "distance" argument: a number as it is, a
// text only when it is a plain decimal number (absent otherwise, which the
// record reads as 0), anything else 0.
QJsonValue distanceArgument(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double parsed = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        return ok ? QJsonValue(parsed) : QJsonValue(QJsonValue::Undefined);
    }
    default:
        return 0.0;
    }
}
}

BranchDetailsController::BranchDetailsController(QVariant routeArguments, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(routeArguments))
{
}

void BranchDetailsController::onInit()
{
    qInfo().noquote() << QStringLiteral("BranchDetailsController onInit");
    loadBranchDetails();
}

void BranchDetailsController::loadBranchDetails()
{
    try {
        QVariantMap arguments;
        if (m_arguments.isValid() && !m_arguments.isNull()) {
            if (m_arguments.typeId() != QMetaType::QVariantMap)
                throw std::runtime_error("the route arguments are not a map");
            arguments = m_arguments.toMap();
        }
        qInfo().noquote() << QStringLiteral("Received arguments: ")
                + routeArgumentsText(arguments);
        const QString idKey = routeArgumentPresent(arguments, QStringLiteral("id"))
            ? QStringLiteral("id")
            : QStringLiteral("branch_id");
        qInfo().noquote() << QStringLiteral("Distance from arguments: ")
                + routeArgumentsText(arguments.value(QStringLiteral("distance")));
        if (!routeArgumentPresent(arguments, idKey)) {
            m_errorMessage = QStringLiteral("No branch ID provided");
        } else {
            const auto argument = [&](const QString& key, const QJsonValue& absent) {
                return routeArgumentPresent(arguments, key)
                    ? QJsonValue::fromVariant(arguments.value(key))
                    : absent;
            };
            QJsonObject data { { QStringLiteral("id"), argument(idKey, QJsonValue()) },
                { QStringLiteral("name"),
                    argument(QStringLiteral("name"), QStringLiteral("Unknown Branch")) } };
            for (const char* key :
                { "email", "phone", "latitude", "longitude", "city", "state", "zip_code", "address" })
                data.insert(QLatin1String(key), argument(QLatin1String(key), QString()));
            data.insert(QStringLiteral("status"), argument(QStringLiteral("status"), 0));
            const QJsonValue distance = distanceArgument(arguments.value(QStringLiteral("distance")));
            if (!distance.isUndefined())
                data.insert(QStringLiteral("distance"), distance);
            qInfo().noquote() << QStringLiteral("Creating branch model with data: ")
                    + QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
            QString why;
            std::optional<BranchModel> record = BranchModel::fromJson(data, &why);
            if (!record)
                throw std::runtime_error(why.toStdString());
            m_branch = std::move(record);
            qInfo().noquote() << QStringLiteral("Branch model created with distance: ")
                    + QString::number(m_branch->distance);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Error in loadBranchDetails: ")
                + QString::fromUtf8(e.what());
        m_errorMessage = QStringLiteral("Error loading branch details");
    }
    m_loading = false;
    emit changed();
}

QString BranchDetailsController::distanceText() const
{
    return QString::number(distance(), 'f', 1) + QStringLiteral(" km");
}
