#pragma once

#include "Dataset.h"

#include <QDate>
#include <QObject>
#include <QVariantMap>

// The estimates of the estimating module (table Header) as the Estimate Search window finds
// them. Only read here.
class TDataModuleEstSearch : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleEstSearch(QObject *owner = nullptr);
    ~TDataModuleEstSearch() override;

    Dataset qryEstSearch{QStringLiteral("qryEstSearch")};

    enum class Order { Date, Estimator, Status, Client, Profit, Estimate };

    struct Filters {
        QString estimate;  // starts with, as typed
        QString estimator; // starts with, as typed (so case-sensitive)
        QString client;    // starts with, in any case
        QString site;      // starts with, in any case
        QString status;    // equal, in any case
        QDate from, to;    // start date, both ends included
        Order order = Order::Estimate;
    };
    struct Search {
        QString sql;
        QVariantMap params;
    };
    // The statement from fixed pieces; every filter travels as a parameter.
    static Search BuildSearch(const Filters &filters);

    // The estimates opened during the month before `today`, by code.
    void OpenRecent(const QDate &today);
    void Run(const Search &search);
};
