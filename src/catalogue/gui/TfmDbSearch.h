#pragma once

#include <QWidget>
#include <functional>

class DbGrid;
class DbLookupCombo;
class FitTimeDelegate;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDataModuleData;

// The Database window's part search panel: the criteria (Item Code with Starts With or
// Contains, Desc Has, OR, Range and Sub Range), Search, Clear, Help and the tutorial, and the
// list of parts found. Searches run as the code is typed, and as a range is chosen while no
// description is typed; the owner decides what choosing a part does.
class TfmDbSearch : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDbSearch(QWidget *parent = nullptr);

    // Binds the grid and the two pickers to the owner's catalogue module (its part list,
    // manufacturer groups and sub-ranges).
    void bind(TDataModuleData &data);

    // Runs the part search with what the panel holds; a failure is shown in an error box.
    void Search();
    // Empties Sub Range, Range, Item Code, Desc Has and OR without searching.
    void Clear();

    // Runs before every search (the owner writes pending part edits, which a new list drops).
    std::function<void()> beforeSearch;
    // Help and tutorial hooks of the owner.
    std::function<void(int topic)> showHelp;
    std::function<void()> showTutorial;

    DbGrid *grdParts = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnClear = nullptr;
    QToolButton *btnVideo = nullptr;
    QPushButton *btnHelp = nullptr;
    QLineEdit *edItemCode = nullptr;
    QRadioButton *rbStartsWith = nullptr;
    QRadioButton *rbContains = nullptr;
    QLineEdit *edDescHas = nullptr;
    QLineEdit *edOr = nullptr;
    DbLookupCombo *dbluRange = nullptr;
    DbLookupCombo *dbluSubRange = nullptr;
    // Kept hidden and off.
    QCheckBox *cbFavorites = nullptr;
    QCheckBox *cbAgreedOnly = nullptr;
    QCheckBox *cbUseAgreedPrice = nullptr;
    QRadioButton *rbOrderCost = nullptr;
    QRadioButton *rbOrderRange = nullptr;

signals:
    // A double-click or Enter in the grid, or Enter in Desc Has or OR: choose the current part.
    void partChosen();
    // Enter in Item Code.
    void codeEntered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rangeEntered();
    void subRangeEntered();
    void listClosed(DbLookupCombo *combo);
    // The group and sub-range lists stand on what the pickers show.
    void positionLists();
    bool automaticSearchAllowed() const;

    TDataModuleData *m_data = nullptr;
    FitTimeDelegate *m_fitDelegate = nullptr;
};
