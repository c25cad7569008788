#pragma once

#include "Decimal.h"

#include <QObject>
#include <QPointer>
#include <QValidator>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class Dataset;
class DbLookupCombo;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

// Fields bound to the current row of a dataset, as data-aware edit boxes are: each shows the
// row's value, and a change typed or chosen by the user puts the row in edit and goes into its
// edit buffer. The dataset is never moved or posted from here.
class DbFieldLinks : public QObject
{
    Q_OBJECT
public:
    explicit DbFieldLinks(Dataset &dataset, QObject *parent = nullptr);

    // Plain text; `upperCase` types it in capitals. The field's width limits the text.
    void addText(QLineEdit *edit, const QString &field, int maxLength, bool upperCase = false);
    // A number stored exactly; text that is no number is kept out by the box itself.
    void addDecimal(QLineEdit *edit, const QString &field);
    // A time shown and typed through the labour-time rule. What is typed reaches the row when
    // the box is left or before a post (flush), so a half-typed value is never read.
    void addTime(QLineEdit *edit, const QString &field, std::function<QString(const QVariant &)> getText,
                 std::function<std::optional<Decimal>(const QString &)> setText);
    // A list with free text (units of measure).
    void addList(QComboBox *combo, const QString &field, int maxLength);
    // A key chosen from a pick list; `chosen` runs after the user's choice reached the row.
    void addLookup(DbLookupCombo *combo, const QString &field, std::function<void()> chosen = {});
    // A date; the box shows nothing for a null date.
    void addDate(QDateEdit *edit, const QString &field);

    // Shows the current row (every box empty when there is none).
    void load();
    // Writes what is typed but not yet in the row (the time boxes).
    void flush();
    // Sets a field of the current row as if the user had changed it, putting the row in edit.
    // False when there is no current row.
    bool setFieldValue(const QString &field, const QVariant &value);

    // The date a null DATED shows as (the box's special value).
    static QDate nullDate();

private:
    struct Link {
        QPointer<QWidget> widget;
        QString field;
        std::function<void()> read;  // row -> box
        std::function<void()> write; // box -> row (only when dirty)
        bool dirty = false;
    };

    bool hasRow() const;
    // Puts the row in edit; false when there is no row to edit.
    bool beginEdit();
    void changed(Link &link);

    Dataset &m_ds;
    std::vector<std::unique_ptr<Link>> m_links;
    bool m_loading = false;
    bool m_writing = false;
};

// Turns what is typed into capitals as it is typed.
class UpperCaseValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
