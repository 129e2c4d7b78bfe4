/*
 * Supplies the input behaviour shared by the dialogs: upper-case text, date typing by parts,
 * column fitting and an optional date. DateField joins a check box to a DateEdit and keeps the
 * time of day separately, because the picker shows only days. Its values enter through setPicker()
 * and leave through pickerValue(), which puts day and time together again.
 */
#include "ui/widgets/fields.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

QValidator::State UpperCaseValidator::validate(QString& input, int& /*pos*/) const
{
    // The line edit takes the changed text back from `input`. Since the answer is Acceptable
    // whatever was typed, this validator changes text but refuses none.
    input = input.toUpper();
    return Acceptable;
}

void makeUpperCase(QLineEdit* edit)
{
    edit->setValidator(new UpperCaseValidator(edit));
}

void selectField(QWidget* field, bool focus)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* picker = qobject_cast<QDateEdit*>(field))
        picker->selectAll();
    if (focus)
        field->setFocus(Qt::OtherFocusReason);
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool typed = text.size() == 1 && text.at(0).isLetterOrNumber()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typed) {
        typing_ = NoSection;
        QDateEdit::keyPressEvent(event);
        return;
    }
    const Section section = currentSection();
    // Selecting the part makes the first character replace it. Over day 15, typing 0 selects and
    // replaces the day; typing 3 finds typing_ already on the day, so it is appended to give 03.
    if (section != typing_)
        setSelectedSection(section);
    QDateEdit::keyPressEvent(event);
    // A part that is complete moves the cursor on: the next character starts the next part.
    typing_ = currentSection() == section ? section : NoSection;
}

void DateEdit::focusInEvent(QFocusEvent* event)
{
    // The cursor may stand in another place now, so the next character has to start its part
    // afresh.
    typing_ = NoSection;
    QDateEdit::focusInEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent* event)
{
    typing_ = NoSection;
    QDateEdit::mousePressEvent(event);
}

void fitColumnsToHeaders(QTableView* view)
{
    QHeaderView* header = view->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        // A hidden column reports width 0 and would otherwise count as too narrow.
        if (view->isColumnHidden(column))
            continue;
        const int needed = header->sectionSizeHint(column);
        if (view->columnWidth(column) < needed)
            view->setColumnWidth(column, needed);
    }
}

DateField::DateField(const QString& checkText, QWidget* parent)
    : QWidget(parent)
    , check_(new QCheckBox(checkText, this))
    , picker_(new DateEdit(this))
    , hint_(new QLabel(QStringLiteral("(Check to select )"), this))
{
    picker_->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    picker_->setCalendarPopup(true);
    hint_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(check_);
    row->addWidget(picker_, 1);
    row->addWidget(hint_, 1);
    setFocusProxy(check_);
    connect(check_, &QCheckBox::toggled, this, &DateField::updateVisibility);
    setStoredDate(0);
}

void DateField::setPicker(const QDateTime& value)
{
    const QDate today = QDate::currentDate();
    // The range is set before the date, because the picker cuts a date to its current range.
    picker_->setDateRange(QDate(1970, 1, 1), value.date() > today ? value.date() : today);
    picker_->setDate(value.date());
    timeOfDay_ = value.time();
}

void DateField::setStoredDate(int64_t seconds)
{
    setPicker(seconds != 0 ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime::currentDateTime());
    check_->setChecked(seconds != 0);
    // Needed besides the toggled connection: setting the box to the state it already has emits
    // nothing, as in the constructor, and picker and hint would both stay visible.
    updateVisibility();
}

void DateField::pick(int64_t seconds)
{
    setPicker(QDateTime::fromSecsSinceEpoch(seconds));
    check_->setChecked(true);
    updateVisibility();
}

int64_t DateField::pickerValue() const
{
    // A value set as 5 March 14:30 and moved to 8 March in the picker gives 8 March 14:30, in
    // local time.
    return QDateTime(picker_->date(), timeOfDay_).toSecsSinceEpoch();
}

int64_t DateField::storedDate() const
{
    return check_->isChecked() ? pickerValue() : 0;
}

bool DateField::isChecked() const
{
    return check_->isChecked();
}

void DateField::setChecked(bool checked)
{
    check_->setChecked(checked);
}

void DateField::updateVisibility()
{
    picker_->setVisible(check_->isChecked());
    hint_->setVisible(!check_->isChecked());
}
