#pragma once

#include <QWidget>

class DbGrid;
class QLineEdit;
class QPushButton;
class RecordNavigator;
class TDataModuleData;

// The take-off window's "Assembly Database" page: the assemblies, beside them the lines of the
// current one (quantity and time editable; the edits stay in memory), the "Assembly" search
// field with Help, Clear and Search, and a navigator.
class TAssemblyDatabasePage : public QWidget
{
    Q_OBJECT
public:
    explicit TAssemblyDatabasePage(TDataModuleData &data, QWidget *parent = nullptr);

    void setAutoSearch(bool on) { m_autoSearch = on; }
    bool autoSearch() const { return m_autoSearch; }

    // The assemblies whose name starts with the Assembly text; a failure is shown.
    void Search();
    // Empties the Assembly text and puts the focus there.
    void Clear();

    DbGrid *gridAssemblies() const { return m_gridAssemblies; }
    DbGrid *gridDetail() const { return m_gridDetail; }
    RecordNavigator *navigator() const { return m_navigator; }
    QLineEdit *edAssembly() const { return m_edAssembly; }
    QPushButton *btnHelp() const { return m_btnHelp; }
    QPushButton *btnClear() const { return m_btnClear; }
    QPushButton *btnSearch() const { return m_btnSearch; }

signals:
    // Double-click or Enter in the assembly grid: pick the current assembly.
    void pickRequested();
    // Help (keyword "Assembly").
    void helpKeywordRequested(const QString &keyword);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDataModuleData &m_data;
    bool m_autoSearch = true;
    DbGrid *m_gridAssemblies = nullptr;
    DbGrid *m_gridDetail = nullptr;
    RecordNavigator *m_navigator = nullptr;
    QLineEdit *m_edAssembly = nullptr;
    QPushButton *m_btnHelp = nullptr;
    QPushButton *m_btnClear = nullptr;
    QPushButton *m_btnSearch = nullptr;
};
