#pragma once

#include "Dataset.h"

#include <QObject>
#include <QString>

// The system-wide defaults: the single Defaults row (estimate numbering shared with the
// estimating module and its pricing options) and the material and labour mark-up groups.
// Each window that needs them creates its own instance. Posted rows are written at once;
// what is left is written when a dataset closes or the module goes.
class TDataModuleDefaults : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleDefaults(QObject *owner = nullptr);
    ~TDataModuleDefaults() override;

    Dataset qryDefault{QStringLiteral("qryDefault")};
    Dataset qryDefaultMaterial{QStringLiteral("qryDefaultMaterial")};
    Dataset qryDefaultLabour{QStringLiteral("qryDefaultLabour")};

    // The description of the mark-up row being edited, taken when editing starts.
    QString PreEditDesc;

    // Opens each dataset (closing it first, so it reads afresh).
    void OpenDefault();
    void OpenDefaultMaterial();
    void OpenDefaultLabour();

    // How many estimates use a mark-up group, and how many catalogue parts.
    static int EstimatesUsing(bool labour, int id);
    static int PartsUsing(bool labour, int id);

private:
    void hookMarkups(Dataset &ds, bool labour);
    static void applyPending(Dataset &ds);
};
