#pragma once
// The demo pharmacy: master data and an optional history of bills, made through the same logic
// the windows use. Master records go through the import's record rules, operators through the
// operator rules, and every bill is saved and approved by its own data module (receipts, orders,
// returns, deliveries) or settled by the counter's settlement, in date order. The books are
// therefore consistent by construction and pass the data checks.
//
// The whole run is one writing transaction: a failure leaves the database as it was.
// The same seed and sizes give the same records and the same books (counts and sums); only the
// operators' passwords are drawn fresh each time, from the system's random source.

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace demo {

struct Options {
    quint64 seed = 1;
    int drugs = 400;
    int days = 60;          // days of history; 0: master data only
    int salesPerDay = 40;   // counter sales per day, over the three stores
    QDate until;            // the last day of the history; invalid: today
};

struct DemoOperator {
    QString account;
    QString password;
    QString note;
    QList<int> rights;
};

struct Summary {
    QList<DemoOperator> operators;
    QJsonObject counts;     // rows per table
    double seconds = 0;
};

// stage: what is being made ("药品资料", "业务单据"); done of total.
using Progress = std::function<void(const QString& stage, qint64 done, qint64 total)>;

// The business database holds no master records, bills or operators besides the built-in ones.
bool isEmptyBooks(const QSqlDatabase& db);

// Fills an empty business database. Runs as the built-in administrator for the master data
// and operators, then as the demo operators for the bills. Throws BusinessError (the system's
// message) or DbError; nothing is written then.
Summary generate(const QSqlDatabase& db, const Options& options, const Progress& progress = {});

// Rows per business table and sums of the stock and bill columns, for comparing two demos.
QJsonObject fingerprint(const QSqlDatabase& db);

inline const QString kNotEmptyMsg = QStringLiteral("数据库中已有业务数据,演示数据只能生成在空的数据库中!");

} // namespace demo
