#pragma once

#include "Initialise.h"

#include <QMainWindow>
#include <memory>

class QLabel;
class TdmPlan;

// The program's main window.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    TdmPlan *dmPlan() const { return FdmPlan.get(); }
    const TFolders &folders() const { return FFolders; }

    void Chk_SQL_Version();

private:
    void FormCreate();

    TFolders FFolders;
    std::unique_ptr<TdmPlan> FdmPlan;
    QLabel *FConnectionLabel = nullptr;
};
