#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A stock location of the business (a central store, a kitchen).
struct StockIssueLocation {
    qint64 id = 0;
    QString name;

    static StockIssueLocation fromJson(const QJsonObject& json);
};

struct StockIssueBranch {
    qint64 id = 0;
    QString name;

    static StockIssueBranch fromJson(const QJsonObject& json);
};

// One line of a stock issue. The name and unit come from the inventory
// item, the raw material or the line itself, whichever the answer carries.
struct StockIssueItem {
    qint64 id = 0;
    QString itemName;
    QString unit;
    double quantity = 0; // issued
    std::optional<double> receivedQuantity;
    std::optional<double> discrepancyQuantity;

    static StockIssueItem fromJson(const QJsonObject& json);
};

// Stock the business sends this outlet from one of its own locations. Read
// only; the receipt is the one step the terminal takes ("issued" to
// "received"). Readers throw JsonKindError on a missing or non-integer id
// and on nested values of the wrong kind.
struct StockIssue {
    qint64 id = 0;
    std::optional<QString> referenceNumber;
    std::optional<QString> dcNumber;
    QString status;
    std::optional<QString> issueDate;
    std::optional<QString> issuedAt;
    std::optional<QString> notes;
    bool hasDiscrepancy = false;
    std::optional<StockIssueLocation> fromLocation;
    std::optional<StockIssueLocation> toLocation;
    std::optional<StockIssueBranch> toBranch;
    std::optional<QString> sourceIssueBranchName;
    std::optional<QString> branchName;
    QList<StockIssueItem> items;
    std::optional<QString> issuedBy;
    std::optional<QString> receivedBy;

    static StockIssue fromJson(const QJsonObject& json);
    bool canReceive() const { return status == QLatin1String("issued"); }

    // "From": the location, else the source issue's branch, else the
    // issue's branch, else "—"; "To": the location, else the branch, else "—".
    QString fromName() const;
    QString toName() const;
    // issue_date, else issued_at.
    std::optional<QString> date() const { return issueDate ? issueDate : issuedAt; }
};

// The back office's quantities: numbers, or text holding one.
namespace StockJson {
std::optional<double> _parseDouble(const QJsonValue& value);
// A required integer id; throws JsonKindError when missing or not an integer.
qint64 requiredId(const QJsonObject& json);
// The text form of a present value, else none.
std::optional<QString> text(const QJsonObject& json, const QString& key);
}
