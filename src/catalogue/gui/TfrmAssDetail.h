#pragma once

#include <QDialog>
#include <QVariant>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDataModuleAssembly;
class TVexaFloatEdit;

// "Edit Assembly Item Detail": the quantity and the three times of the current line of an
// assembly, with Update, Next and Previous. Times show as decimal hours or as minutes, by the
// labour-time setting. Moving on with "A&uto Update" on Yes saves an edited line first;
// closing the dialog, however it is closed, saves what it shows.
class TfrmAssDetail : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAssDetail(TDataModuleAssembly &assembly, QWidget *parent = nullptr);

    // Help hook of the owner (help context 7).
    std::function<void(int topic)> showHelp;

    // The fields from the current line; clears the "edited" mark.
    void FillFields();
    // Writes the four fields to the remembered line. A failure is shown; false then.
    bool btnUpdateClick();
    void btnNextClick();
    void btnPreviousClick();
    bool edited() const { return m_edited; }

    QLabel *lblDescription = nullptr;
    TVexaFloatEdit *edQty = nullptr;
    TVexaFloatEdit *edFit = nullptr;
    TVexaFloatEdit *edCom = nullptr;
    TVexaFloatEdit *edMaint = nullptr;
    QPushButton *btnUpdate = nullptr;
    QPushButton *btnPrevious = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnHelp = nullptr;
    QGroupBox *rgAutoUpdate = nullptr;
    QRadioButton *rbAutoYes = nullptr;
    QRadioButton *rbAutoNo = nullptr;

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void move(bool forward);

    TDataModuleAssembly &m_assembly;
    int m_assId = 0;
    QString m_un;
    bool m_edited = false;
    bool m_closing = false;
};
