// Small pieces shared by the record-editing dialogs and the finders: upper-case edits and the
// date check box with its picker.
#pragma once

#include <QDateEdit>
#include <QDateTime>
#include <QValidator>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

// Forces letters to upper case, for typed and pasted text alike.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Makes `edit` force upper case.
void makeUpperCase(QLineEdit* edit);
// Selects the whole text of `edit`, and gives it the focus when `focus` is set.
void selectField(QWidget* field, bool focus);

// A date editor that takes typed text part by part: the first character typed into a part (day,
// month, year) replaces the whole part, wherever the cursor stood in it, so typing 03 over 15
// gives 03 instead of being refused as 153.
class DateEdit : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The part being typed into, NoSection before the first character.
    Section typing_ = NoSection;
};

// Widens each shown column of `view` whose header text needs more room than the column has.
void fitColumnsToHeaders(QTableView* view);

// A check box ("&Buy date:" and the like) with a date picker beside it; while unchecked the
// picker is hidden and the hint "(Check to select )" shows in its place. The picker shows days
// ("dd MMM yyyy") from 1 January 1970 to today; its value is that day at a time of day that
// starts as the time it was set to, so picking another day keeps the time of day.
class DateField : public QWidget {
    Q_OBJECT
public:
    DateField(const QString& checkText, QWidget* parent = nullptr);

    // Sets the box and the picker from a stored date: 0 unchecks the box and sets the picker to
    // now. A stored date later than today widens the picker's range instead of being cut.
    void setStoredDate(int64_t seconds);
    // Sets the picker to `seconds` and checks the box (what a finder hands back).
    void pick(int64_t seconds);
    // The picker's value if the box is checked, else 0.
    int64_t storedDate() const;
    // The picker's value, checked or not.
    int64_t pickerValue() const;
    bool isChecked() const;
    void setChecked(bool checked);

    QCheckBox* checkBox() const { return check_; }
    QDateEdit* picker() const { return picker_; }
    QLabel* hint() const { return hint_; }

private:
    void setPicker(const QDateTime& value);
    void updateVisibility();

    QCheckBox* check_;
    QDateEdit* picker_;
    QLabel* hint_;
    QTime timeOfDay_;
};
