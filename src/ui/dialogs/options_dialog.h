// "Options...": the market whose status the main window shows and the two list colours; below
// them, apart, whether a reached price target pops a desktop notification and where prices
// come from.
#pragma once

#include "market/service_settings.h"
#include "view/prefs.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class ColorButton;
class MessageSink;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

// The settings the dialog edits.
struct OptionsValues {
    int32_t market = 0;
    RgbColor alternateRowColor { 232, 248, 232 };
    RgbColor sortedColumnColor { 240, 240, 240 };
    bool notifyAlerts = true;
    bool operator==(const OptionsValues&) const = default;

    static OptionsValues from(const GeneralSettings& settings, const AlertSettings& alerts);
    void storeInto(GeneralSettings& settings, AlertSettings& alerts) const;
};

class CDlgOptions : public QDialog {
    Q_OBJECT
public:
    struct Market {
        const char* text; // with its leading blank
        int32_t code;
    };
    // The market list in the order it shows (alphabetical).
    static const std::vector<Market>& markets();

    // `sink` is not owned. The dialog works on a copy of `values`. With `source`, the choice of
    // market data is offered too (Reset leaves it alone: it is not one of the list options).
    CDlgOptions(MessageSink& sink, const OptionsValues& values, QWidget* parent = nullptr,
        const ServiceSettings::Source* source = nullptr);

    // The choices as they stand (the result after OK).
    OptionsValues values() const;
    ServiceSettings::Source source() const;

    QComboBox* marketList() const { return market_; }
    ColorButton* alternateColorButton() const { return alternate_; }
    ColorButton* sortedColorButton() const { return sorted_; }
    QCheckBox* notifyCheck() const { return notify_; }
    QPushButton* okButton() const { return ok_; }
    // Null when the choice of source is not offered.
    QRadioButton* liveButton() const { return live_; }
    QRadioButton* simulatedButton() const { return simulated_; }

public slots:
    // "Reset": after a Yes, the defaults are shown (nothing is stored until OK).
    void resetOptions();

private:
    void selectMarket(int32_t code);

    MessageSink& sink_;
    QComboBox* market_;
    ColorButton* alternate_;
    ColorButton* sorted_;
    QCheckBox* notify_;
    QPushButton* ok_;
    QRadioButton* live_ = nullptr;
    QRadioButton* simulated_ = nullptr;
};

// Runs the dialog on the settings; on OK writes them back (and the chosen source into `source`
// when given) and returns true. The caller then tells the database the market, redraws its
// windows and switches the source when it changed.
bool runOptionsDialog(QWidget* parent, MessageSink& sink, GeneralSettings& settings, AlertSettings& alerts,
    ServiceSettings::Source* source = nullptr);
