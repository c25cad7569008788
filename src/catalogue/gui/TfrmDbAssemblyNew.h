#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "New Assembly": the name and unit of measure of a new assembly. "Insert" confirms.
class TfrmDbAssemblyNew : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDbAssemblyNew(QWidget *parent = nullptr);

    QString Name() const;
    QString Uom() const;

    // Opens the tutorial on creating kits (the owner's video hook).
    std::function<void()> showTutorial;

    QLineEdit *edName = nullptr;
    QComboBox *cbUom = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnCancel = nullptr;
    QToolButton *btnVideo = nullptr;
};

// The units an assembly or part is measured in, as the pick lists offer them.
const QStringList &MeasureList();
