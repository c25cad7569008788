#pragma once

#include <QWidget>

class DbGrid;
class DbLookupCombo;
class FitTimeDelegate;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RecordNavigator;
class TDataModuleData;

// The take-off window's "Parts Database" page: the part grid with its navigator and the search
// panel (code with its match choice, two description texts, range and sub range, the flags,
// the order, Search, Clear and Help).
class TPartsDatabasePage : public QWidget
{
    Q_OBJECT
public:
    explicit TPartsDatabasePage(TDataModuleData &data, QWidget *parent = nullptr);

    // Searches run while the user types or chooses (the window's FAutoSearch).
    void setAutoSearch(bool on) { m_autoSearch = on; }
    bool autoSearch() const { return m_autoSearch; }

    // Runs the part search with the panel's values; a failure is shown in an error box.
    void Search();
    // Empties both lists and the three text fields.
    void Clear();

    DbGrid *grid() const { return m_grid; }
    RecordNavigator *navigator() const { return m_navigator; }
    QLineEdit *edItemCode() const { return m_edItemCode; }
    QRadioButton *rbContains() const { return m_rbContains; }
    QRadioButton *rbStartsWith() const { return m_rbStartsWith; }
    QLineEdit *edDescHas() const { return m_edDescHas; }
    QLineEdit *edOr() const { return m_edOr; }
    DbLookupCombo *dbluRange() const { return m_dbluRange; }
    DbLookupCombo *dbluSubRange() const { return m_dbluSubRange; }
    QCheckBox *cbFavorites() const { return m_cbFavorites; }
    QCheckBox *cbHidePOA() const { return m_cbHidePOA; }
    QCheckBox *cbUseAgreedPrice() const { return m_cbUseAgreedPrice; }
    QCheckBox *cbAgreedOnly() const { return m_cbAgreedOnly; }
    QRadioButton *rbOrderCost() const { return m_rbOrderCost; }
    QRadioButton *rbOrderMan() const { return m_rbOrderMan; }
    QPushButton *btnSearch() const { return m_btnSearch; }
    QPushButton *btnClear() const { return m_btnClear; }
    QPushButton *btnHelp() const { return m_btnHelp; }

signals:
    // Double-click or Enter in the grid, Enter in a text field: pick the current part.
    void pickRequested();
    // Help (context 813).
    void helpRequested(int topic);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rangeEntered();
    void subRangeEntered();
    // A range or sub range was chosen.
    void chosen(DbLookupCombo *combo);
    // The lists are positioned on what the pickers show.
    void positionLists();

    TDataModuleData &m_data;
    bool m_autoSearch = true;
    DbGrid *m_grid = nullptr;
    RecordNavigator *m_navigator = nullptr;
    FitTimeDelegate *m_fitDelegate = nullptr;
    QLineEdit *m_edItemCode = nullptr;
    QRadioButton *m_rbContains = nullptr;
    QRadioButton *m_rbStartsWith = nullptr;
    QLineEdit *m_edDescHas = nullptr;
    QLineEdit *m_edOr = nullptr;
    DbLookupCombo *m_dbluRange = nullptr;
    DbLookupCombo *m_dbluSubRange = nullptr;
    QCheckBox *m_cbFavorites = nullptr;
    QCheckBox *m_cbHidePOA = nullptr;
    QCheckBox *m_cbUseAgreedPrice = nullptr;
    QCheckBox *m_cbAgreedOnly = nullptr;
    QRadioButton *m_rbOrderCost = nullptr;
    QRadioButton *m_rbOrderMan = nullptr;
    QPushButton *m_btnSearch = nullptr;
    QPushButton *m_btnClear = nullptr;
    QPushButton *m_btnHelp = nullptr;
};
