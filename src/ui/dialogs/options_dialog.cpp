/*
 * Shows a copy of the list, alert and optional data-source settings in a dialog and writes them
 * back only when it is accepted. OptionsValues carries the settings both ways: from() gathers
 * them, the constructor puts them into the widgets, values() reads the widgets again and
 * storeInto() spreads the result over the two settings objects. The data source travels beside it
 * through its own pointer, which is why Reset, built on a default OptionsValues, does not affect
 * it.
 */
#include "ui/dialogs/options_dialog.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "ui/widgets/color_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QColor toQColor(const RgbColor& c)
{
    return QColor(c.red, c.green, c.blue);
}

// QColor gives each channel as 0 to 255, so the narrowing loses nothing; only the alpha value is
// dropped, which RgbColor does not carry here.
RgbColor toRgb(const QColor& c)
{
    return RgbColor { static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
        static_cast<uint8_t>(c.blue()) };
}

} // namespace

// The values are matched to the members by position. The two colours have the same type, so
// swapping their declarations would exchange them here without a compile error.
OptionsValues OptionsValues::from(const GeneralSettings& settings, const AlertSettings& alerts)
{
    return OptionsValues { settings.market, settings.alternateRowColor, settings.sortedColumnColor,
        alerts.notify };
}

// Assigns just these four fields, so everything else in the two settings objects keeps its value.
void OptionsValues::storeInto(GeneralSettings& settings, AlertSettings& alerts) const
{
    settings.market = market;
    settings.alternateRowColor = alternateRowColor;
    settings.sortedColumnColor = sortedColumnColor;
    alerts.notify = notifyAlerts;
}

// The code, not the position, is what gets stored: the default market 0 is United States, the last
// entry at index 12. Entries can therefore be moved or added without changing the meaning of saved
// settings, as long as the codes stay the same.
const std::vector<CDlgOptions::Market>& CDlgOptions::markets()
{
    static const std::vector<Market> list = {
        { " Argentina", 1 },
        { " Australia", 3 },
        { " Brazil", 4 },
        { " Canada", 5 },
        { " France", 9 },
        { " Germany", 10 },
        { " India", 12 },
        { " Italy", 15 },
        { " Mexico", 18 },
        { " Singapore", 23 },
        { " Spain", 24 },
        { " United Kingdom", 28 },
        { " United States", 0 },
    };
    return list;
}

// The source is read only during construction, to decide whether its group exists and which button
// starts checked. The starting values go in last, once all the widgets they need have been
// created.
CDlgOptions::CDlgOptions(
    MessageSink& sink, const OptionsValues& values, QWidget* parent, const ServiceSettings::Source* source)
    : QDialog(parent)
    , sink_(sink)
{
    setWindowTitle(u"Options"_s);

    market_ = new QComboBox(this);
    for (const Market& m : markets())
        market_->addItem(QString::fromLatin1(m.text), m.code);
    auto* marketLabel = new QLabel(u"Show status and time for this &market:"_s, this);
    marketLabel->setBuddy(market_);

    auto* colors = new QGroupBox(u"Colors"_s, this);
    alternate_ = new ColorButton(colors);
    sorted_ = new ColorButton(colors);
    auto* colorsLayout = new QFormLayout(colors);
    auto* alternateLabel = new QLabel(u"&Alternate row color:"_s, colors);
    alternateLabel->setBuddy(alternate_);
    auto* sortedLabel = new QLabel(u"&Sorted column color:"_s, colors);
    sortedLabel->setBuddy(sorted_);
    colorsLayout->addRow(alternateLabel, alternate_);
    colorsLayout->addRow(sortedLabel, sorted_);

    // Not one of the market and colour settings: a group of its own, under them.
    auto* alerts = new QGroupBox(u"Price alerts"_s, this);
    notify_ = new QCheckBox(u"&Notify me when a price target is reached"_s, alerts);
    notify_->setToolTip(u"After every Update, a desktop notification for each position whose stop loss, "
                        u"sell target or buy target has just been reached."_s);
    auto* alertsLayout = new QVBoxLayout(alerts);
    alertsLayout->addWidget(notify_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    // A button with the reset role triggers neither accepted nor rejected, so it needs its own
    // connection and leaves the dialog open.
    QPushButton* reset = buttons->addButton(u"Reset"_s, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &CDlgOptions::resetOptions);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(marketLabel);
    layout->addWidget(market_);
    layout->addWidget(colors);
    layout->addWidget(alerts);
    if (source) {
        auto* sourceBox = new QGroupBox(u"Market data"_s, this);
        // Radio buttons sharing a parent exclude each other, so checking one of the two below is
        // enough.
        live_ = new QRadioButton(u"Li&ve prices from public sources on the internet"_s, sourceBox);
        simulated_ = new QRadioButton(
            u"Simula&ted prices from this computer (not real, works offline)"_s, sourceBox);
        auto* sourceLayout = new QVBoxLayout(sourceBox);
        sourceLayout->addWidget(live_);
        sourceLayout->addWidget(simulated_);
        (*source == ServiceSettings::Source::Live ? live_ : simulated_)->setChecked(true);
        layout->addWidget(sourceBox);
    }
    layout->addWidget(buttons);
    // The dialog keeps to the size its contents ask for, with or without the source group, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    selectMarket(values.market);
    alternate_->setColor(toQColor(values.alternateRowColor));
    sorted_->setColor(toQColor(values.sortedColumnColor));
    notify_->setChecked(values.notifyAlerts);
}

// findData() gives -1 for a code that is not listed. Code 2, for example, ends at index 0, and
// values() then returns that entry's code, 1.
void CDlgOptions::selectMarket(int32_t code)
{
    const int at = market_->findData(code);
    market_->setCurrentIndex(at >= 0 ? at : 0); // an unknown code shows the first entry
}

OptionsValues CDlgOptions::values() const
{
    OptionsValues v;
    v.market = market_->currentData().toInt();
    v.alternateRowColor = toRgb(alternate_->color());
    v.sortedColumnColor = toRgb(sorted_->color());
    v.notifyAlerts = notify_->isChecked();
    return v;
}

// Without the source group both button pointers are null and this answers Live, so the result
// means something only when a source was passed in.
ServiceSettings::Source CDlgOptions::source() const
{
    return simulated_ && simulated_->isChecked() ? ServiceSettings::Source::Simulated
                                                 : ServiceSettings::Source::Live;
}

// No is the preselected answer, and anything but Yes leaves the widgets untouched. The defaults
// are the member initialisers of OptionsValues, so changing them there changes Reset too.
void CDlgOptions::resetOptions()
{
    if (sink_.question(messageText(kMsgResetOptions), MessageSink::Answer::No) != MessageSink::Answer::Yes)
        return;
    const OptionsValues defaults;
    selectMarket(defaults.market);
    alternate_->setColor(toQColor(defaults.alternateRowColor));
    sorted_->setColor(toQColor(defaults.sortedColumnColor));
    notify_->setChecked(defaults.notifyAlerts);
    // Moves the focus off the Reset button, so the next key press confirms the defaults rather
    // than asking again.
    ok_->setFocus();
}

// The same pointer supplies the starting source and receives the chosen one; null hides the
// choice. On Cancel none of the arguments is written, so the caller can skip its updates when this
// returns false.
bool runOptionsDialog(QWidget* parent, MessageSink& sink, GeneralSettings& settings, AlertSettings& alerts,
    ServiceSettings::Source* source)
{
    CDlgOptions dialog(sink, OptionsValues::from(settings, alerts), parent, source);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.values().storeInto(settings, alerts);
    if (source)
        *source = dialog.source();
    return true;
}
