/*
 * Binds widgets to fields of one dataset's current row through Link records, each holding a read
 * closure (row to widget) and a write closure (widget to row). Text, list, lookup and date widgets
 * write on each change; decimal and time boxes only mark their link dirty and write in flush,
 * which runs on editingFinished. Two flags prevent feedback: m_loading makes widget signals raised
 * during load or read count as no change, and m_writing stops the dataset's change signals from
 * reloading the widgets while a write is under way.
 */
#include "DbFieldLinks.h"

#include "Dataset.h"
#include "DbLookupCombo.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace
{

// Text a stored decimal shows as: plain digits, no trailing zeros.
QString decimalText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    QString t = Decimal::fromVariant(v).toString();
    // Trailing zeros go first, then a bare point: "12.5000" becomes "12.5" and "3.0000" becomes
    // "3".
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

void setTextKeepingCursor(QLineEdit *edit, const QString &text)
{
    // setText runs only when the text differs, so the cursor and selection of the box being typed
    // in stay put when the row echoes back the same text.
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

QValidator::State UpperCaseValidator::validate(QString &input, int &) const
{
    // Every input is accepted after being upper-cased in place, so lower-case keys type capitals.
    input = input.toUpper();
    return Acceptable;
}

DbFieldLinks::DbFieldLinks(Dataset &dataset, QObject *parent) : QObject(parent), m_ds(dataset)
{
    // Any dataset change reloads the widgets unless this object is itself writing, because in that
    // case the widget already shows the value.
    const auto reload = [this] {
        if (!m_writing)
            load();
    };
    connect(&m_ds, &Dataset::currentChanged, this, reload);
    connect(&m_ds, &Dataset::stateChanged, this, reload);
    connect(&m_ds, &QAbstractItemModel::modelReset, this, reload);
    connect(&m_ds, &QAbstractItemModel::dataChanged, this, reload);
}

QDate DbFieldLinks::nullDate()
{
    // This is also the date editors' minimum date, so it is the value that shows their blank
    // special text.
    return QDate(1899, 12, 30);
}

bool DbFieldLinks::hasRow() const
{
    // A row exists only when the dataset is open and positioned; a recNo below 0 counts as no row.
    return m_ds.isOpen() && m_ds.recNo() >= 0;
}

bool DbFieldLinks::beginEdit()
{
    if (!hasRow())
        return false;
    // In Edit or Insert the row is left in that state, and no edit() call is made.
    if (m_ds.state() == Dataset::State::Edit || m_ds.state() == Dataset::State::Insert)
        return true;
    // Without the guard, the state change from edit() would reload every widget and overwrite the
    // keystroke that started the edit before it is written.
    const QScopedValueRollback guard(m_writing, true);
    m_ds.edit();
    return true;
}

void DbFieldLinks::changed(Link &link)
{
    // Signals raised by load or read are not user changes.
    if (m_loading)
        return;
    if (!beginEdit()) {
        // Nothing to edit: the box goes back to showing nothing.
        load();
        return;
    }
    link.dirty = true;
}

bool DbFieldLinks::setFieldValue(const QString &field, const QVariant &value)
{
    if (!beginEdit())
        return false;
    {
        const QScopedValueRollback guard(m_writing, true);
        m_ds.setValue(field, value);
    }
    // Every link on the same field (compared case-insensitively) drops any pending typed value and
    // rereads. This happens under m_loading, so the reread does not count as a user change.
    for (const auto &l : m_links)
        if (l->field.compare(field, Qt::CaseInsensitive) == 0) {
            l->dirty = false;
            const QScopedValueRollback loading(m_loading, true);
            l->read();
        }
    return true;
}

void DbFieldLinks::addText(QLineEdit *edit, const QString &field, int maxLength, bool upperCase)
{
    auto link = std::make_unique<Link>();
    Link *l = link.get();
    l->widget = edit;
    l->field = field;
    edit->setMaxLength(maxLength);
    if (upperCase)
        edit->setValidator(new UpperCaseValidator(edit));
    l->read = [this, edit, field] {
        setTextKeepingCursor(edit, hasRow() ? m_ds.value(field).toString().trimmed() : QString());
    };
    l->write = [this, edit, field] { m_ds.setValue(field, edit->text()); };
    // Each keystroke reaches the row at once.
    connect(edit, &QLineEdit::textEdited, this, [this, l] {
        changed(*l);
        if (l->dirty) {
            const QScopedValueRollback guard(m_writing, true);
            l->write();
            l->dirty = false;
        }
    });
    m_links.push_back(std::move(link));
}

void DbFieldLinks::addDecimal(QLineEdit *edit, const QString &field)
{
    auto link = std::make_unique<Link>();
    Link *l = link.get();
    l->widget = edit;
    l->field = field;
    l->read = [this, edit, field] { setTextKeepingCursor(edit, hasRow() ? decimalText(m_ds.value(field)) : QString()); };
    l->write = [this, edit, field] {
        QString t = edit->text().trimmed();
        // Commas are removed before parsing, so "1,250.5" stores 1250.5. Text that still does not
        // parse stores a default-constructed Decimal.
        t.remove(QLatin1Char(','));
        bool ok = false;
        const Decimal d = Decimal::fromString(t, &ok);
        m_ds.setValue(field, ok ? d.toVariant() : Decimal().toVariant());
    };
    connect(edit, &QLineEdit::textEdited, this, [this, l] { changed(*l); });
    // Leaving the box writes every dirty link, not only this one.
    connect(edit, &QLineEdit::editingFinished, this, [this] { flush(); });
    m_links.push_back(std::move(link));
}

void DbFieldLinks::addTime(QLineEdit *edit, const QString &field, std::function<QString(const QVariant &)> getText,
                           std::function<std::optional<Decimal>(const QString &)> setText)
{
    auto link = std::make_unique<Link>();
    Link *l = link.get();
    l->widget = edit;
    l->field = field;
    l->read = [this, edit, field, getText] {
        setTextKeepingCursor(edit, hasRow() ? getText(m_ds.value(field)) : QString());
    };
    l->write = [this, edit, field, setText] {
        // An empty optional from setText leaves the field as it was; flush then reads that value
        // back into the box.
        if (const std::optional<Decimal> hours = setText(edit->text()))
            m_ds.setValue(field, hours->toVariant());
    };
    connect(edit, &QLineEdit::textEdited, this, [this, l] { changed(*l); });
    connect(edit, &QLineEdit::editingFinished, this, [this] { flush(); });
    m_links.push_back(std::move(link));
}

void DbFieldLinks::addList(QComboBox *combo, const QString &field, int maxLength)
{
    auto link = std::make_unique<Link>();
    Link *l = link.get();
    l->widget = combo;
    l->field = field;
    // Editable with NoInsert allows free text but never adds typed values to the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (combo->lineEdit())
        combo->lineEdit()->setMaxLength(maxLength);
    l->read = [this, combo, field] {
        const QString t = hasRow() ? m_ds.value(field).toString().trimmed() : QString();
        if (combo->currentText() != t)
            combo->setCurrentText(t);
    };
    l->write = [this, combo, field] { m_ds.setValue(field, combo->currentText()); };
    connect(combo, &QComboBox::currentTextChanged, this, [this, l] {
        changed(*l);
        if (l->dirty) {
            const QScopedValueRollback guard(m_writing, true);
            l->write();
            l->dirty = false;
        }
    });
    m_links.push_back(std::move(link));
}

void DbFieldLinks::addLookup(DbLookupCombo *combo, const QString &field, std::function<void()> chosen)
{
    auto link = std::make_unique<Link>();
    Link *l = link.get();
    l->widget = combo;
    l->field = field;
    l->read = [this, combo, field] { combo->setKeyValue(hasRow() ? m_ds.value(field) : QVariant()); };
    l->write = [this, combo, field] {
        const QVariant key = combo->keyValue();
        // When there is no key, a null of type Int is stored rather than an invalid QVariant.
        m_ds.setValue(field, key.isValid() ? key : QVariant(QMetaType(QMetaType::Int)));
    };
    // Only closing the pick list counts as a choice. chosen runs after the write and outside the
    // m_writing guard, so dataset signals it causes do reload the widgets.
    connect(combo, &DbLookupCombo::closeUp, this, [this, l, chosen] {
        changed(*l);
        if (!l->dirty)
            return;
        {
            const QScopedValueRollback guard(m_writing, true);
            l->write();
            l->dirty = false;
        }
        if (chosen)
            chosen();
    });
    m_links.push_back(std::move(link));
}

void DbFieldLinks::addDate(QDateEdit *edit, const QString &field)
{
    auto link = std::make_unique<Link>();
    Link *l = link.get();
    l->widget = edit;
    l->field = field;
    // With nullDate as the minimum, a null field shows the special text, which is a blank.
    edit->setMinimumDate(nullDate());
    edit->setSpecialValueText(QStringLiteral(" "));
    l->read = [this, edit, field] {
        const QDate d = hasRow() ? m_ds.value(field).toDate() : QDate();
        // An invalid or missing date shows as nullDate, and write turns nullDate back into a null
        // QDate.
        edit->setDate(d.isValid() ? d : nullDate());
    };
    l->write = [this, edit, field] {
        const QDate d = edit->date();
        m_ds.setValue(field, d == nullDate() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(d));
    };
    connect(edit, &QDateEdit::dateChanged, this, [this, l] {
        changed(*l);
        if (l->dirty) {
            const QScopedValueRollback guard(m_writing, true);
            l->write();
            l->dirty = false;
        }
    });
    m_links.push_back(std::move(link));
}

void DbFieldLinks::load()
{
    // m_loading covers the reads, so change signals from setText, setCurrentText or setDate
    // neither mark links dirty nor start an edit.
    const QScopedValueRollback guard(m_loading, true);
    for (const auto &l : m_links) {
        l->dirty = false;
        if (l->widget)
            l->read();
    }
}

void DbFieldLinks::flush()
{
    // Outside Edit and Insert nothing is written, and the dirty flags stay set.
    if (m_ds.state() != Dataset::State::Edit && m_ds.state() != Dataset::State::Insert)
        return;
    const QScopedValueRollback guard(m_writing, true);
    for (const auto &l : m_links) {
        if (l->dirty && l->widget) {
            l->dirty = false;
            l->write();
            // The box shows what was stored ("abc" typed as a time shows as 0).
            const QScopedValueRollback loading(m_loading, true);
            l->read();
        }
    }
}
