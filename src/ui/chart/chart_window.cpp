/*
 * Runs a chart window in which each change to the symbols, the interval or the options updates
 * symbols_ or params_ and then leads to updateChart, where the downloads start. A download
 * dispatches events while it runs, so updateChart can be entered again; busy_, updateAgain_ and
 * closeWhenIdle_ turn such calls into one later redraw or a postponed close. The chart goes
 * through a short-lived file into image_, and the page reaches that image through a "chart:" name
 * that ChartBrowser resolves from memory. For a single symbol a quote is fetched after the chart.
 * Image, page and quote text are replaced on each run, so a failed download leaves no earlier
 * chart on show.
 */
#include "ui/chart/chart_window.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "market/stock_info_provider.h"
#include "ui/common/wait_cursor.h"
#include "view/textformat.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {

// Sizes the label table and bounds each interval index, so valid values of params_.interval are 0
// to 8.
constexpr int kIntervals = 9;
constexpr int kRemoveFeedbackMs = 150;

// Typed letters become capitals as they are typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts it, so the validator converts input but refuses none.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Shows the page from memory. The only resource it resolves is the chart image held by the
// window; nothing is read from files or the network on the page's behalf.
class ChartBrowser : public QTextBrowser {
public:
    // Keeps a reference instead of a copy, so a new image assigned to the window's image_ is what
    // the next page gets.
    explicit ChartBrowser(const QImage& image, QWidget* parent)
        : QTextBrowser(parent)
        , image_(image)
    {
        // A click on a link must not make the browser leave the page.
        setOpenLinks(false);
    }
    // Checks the scheme and not the rest of the name, so "chart:image-7" yields whatever image is
    // current. Other names get an empty result instead of the base class's lookup, which could
    // read files.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource && name.scheme() == u"chart"_s)
            return image_;
        return {};
    }

private:
    const QImage& image_; // the window's current image
};

// The interval's name on its button, without the menu's mnemonic: the button's Alt key is the
// one of "&Interval:", and the names' letters (5, S) are taken by the chart's options.
QString buttonText(const QString& intervalName)
{
    // For example "&3 Months" becomes "3 Months".
    return QString(intervalName).remove(u'&');
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A name nobody can guess, so no other program can prepare a file or link under it.
QString unpredictableName()
{
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    // Both numbers are padded to 16 hex digits, so 0xab becomes 14 zeros and "ab", and each name
    // has the same length.
    return u"chart-"_s + QString::number(bits[0], 16).rightJustified(16, u'0')
        + QString::number(bits[1], 16).rightJustified(16, u'0') + u".img"_s;
}

} // namespace

// The index is the value held in params_.interval and in the menu actions' data, so the order of
// the labels must not change alone. An index out of range gives an empty string.
QString CDlgChart::intervalLabel(int interval)
{
    static const char* const labels[kIntervals] = { "&Intraday", "Last &Week", "Last &Month", "&3 Months",
        "&6 Months", "Last &Year", "3 Year&s", "&5 Years", "&10 Years" };
    return interval >= 0 && interval < kIntervals ? QString::fromLatin1(labels[interval]) : QString();
}

CDlgChart::CDlgChart(ChartProvider& charts, MessageSink& sink, std::string privateFolder, QWidget* owner)
    : QDialog(owner,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , charts_(charts)
    , sink_(sink)
    , privateFolder_(std::move(privateFolder))
    , quoteSettings_(charts.settings())
{
    setWindowTitle(fromUtf8(messageText(kMsgChartCaption)));
    setModal(false);

    browser_ = new ChartBrowser(image_, this);
    browser_->setFixedSize(600, 360);
    browser_->setFrameShape(QFrame::StyledPanel);
    quote_ = new QLabel(this);
    quote_->setTextFormat(Qt::PlainText);
    quote_->setAlignment(Qt::AlignCenter);

    symbolEdit_ = new QLineEdit(this);
    symbolEdit_->setValidator(new UpperCaseValidator(symbolEdit_));
    symbolEdit_->setMaxLength(32);
    add_ = new QPushButton(u"&Add Symbol"_s, this);
    finder_ = new QToolButton(this);
    finder_->setText(u"S"_s);
    finder_->setToolTip(u"Symbol Finder"_s);
    symbolsField_ = new QLineEdit(this);
    // Read-only still lets the user place the cursor or select text, which is how removeSymbols
    // learns what to remove.
    symbolsField_->setReadOnly(true);
    remove_ = new QPushButton(u"&Remove"_s, this);
    remove_->setEnabled(false);

    auto* intervalLabelWidget = new QLabel(u"&Interval:"_s, this);
    interval_ = new QToolButton(this);
    interval_->setPopupMode(QToolButton::InstantPopup);
    interval_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    interval_->setMinimumWidth(100);
    intervalLabelWidget->setBuddy(interval_);
    intervalMenu_ = new QMenu(this);
    auto* group = new QActionGroup(this);
    for (int i = 0; i < kIntervals; ++i) {
        QAction* action = intervalMenu_->addAction(intervalLabel(i));
        action->setCheckable(true);
        // The index stored here is compared with params_.interval when the check marks are set;
        // separators are not checkable and are skipped there.
        action->setData(i);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { chooseInterval(i); });
        // Separators after "Last Week" and "6 Months" split the nine entries into groups of 2, 3
        // and 4.
        if (i == 1 || i == 4)
            intervalMenu_->addSeparator();
    }
    interval_->setMenu(intervalMenu_);

    auto* averages = new QGroupBox(u"Moving average"_s, this);
    auto* compare = new QGroupBox(u"Compare with"_s, this);
    // The order must match the flags in openChart and the indexes in readOptions; the first two go
    // to the averages box. In the last text "&&" shows one ampersand and "&S" sets the Alt key.
    const char* const optionTexts[5] = { "&50 day", "&200 day", "&DJIA", "&Nasdaq", "&S&&P 500" };
    auto* averagesLayout = new QHBoxLayout(averages);
    auto* compareLayout = new QHBoxLayout(compare);
    for (int i = 0; i < 5; ++i) {
        options_[i] = new QCheckBox(QString::fromLatin1(optionTexts[i]), this);
        (i < 2 ? averagesLayout : compareLayout)->addWidget(options_[i]);
        // Uses clicked, not toggled, so the setChecked calls in openChart do not start a redraw.
        connect(options_[i], &QCheckBox::clicked, this, &CDlgChart::readOptions);
    }

    update_ = new QPushButton(u"&Update"_s, this);
    close_ = new QPushButton(u"Close"_s, this);
    // No default button: Enter in the symbol edit adds the symbol. A focused button takes Enter.
    for (QPushButton* b : { add_, remove_, update_, close_ }) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }

    auto* symbolRow = new QHBoxLayout;
    symbolRow->addWidget(symbolEdit_);
    symbolRow->addWidget(add_);
    symbolRow->addWidget(finder_);
    symbolRow->addSpacing(12);
    symbolRow->addWidget(symbolsField_, 1);
    symbolRow->addWidget(remove_);
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(intervalLabelWidget);
    optionsRow->addWidget(interval_);
    optionsRow->addWidget(averages);
    optionsRow->addWidget(compare);
    optionsRow->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(update_);
    buttons->addWidget(close_);
    optionsRow->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 0, Qt::AlignHCenter);
    layout->addWidget(quote_);
    layout->addLayout(symbolRow);
    layout->addLayout(optionsRow);
    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable

    connect(add_, &QPushButton::clicked, this, &CDlgChart::addSymbol);
    connect(finder_, &QToolButton::clicked, this, &CDlgChart::findSymbol);
    connect(remove_, &QPushButton::clicked, this, &CDlgChart::removeSymbols);
    connect(update_, &QPushButton::clicked, this, &CDlgChart::updateChart);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // openChart changes the interval without touching the actions, so the check marks are matched
    // to params_ each time the menu opens.
    connect(intervalMenu_, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : intervalMenu_->actions())
            if (a->isCheckable())
                a->setChecked(a->data().toInt() == params_.interval);
    });
    // Comes last because it uses the button, the menu and the symbol edit. The window is still
    // hidden, so this sets the first interval without a download.
    chooseInterval(0);
    updates_ = 0;
}

CDlgChart::~CDlgChart() = default;

void CDlgChart::openChart(const std::vector<std::string>& symbols, const ChartProviderParams& params)
{
    symbols_.clear();
    for (const std::string& s : symbols)
        symbols_.add(s);
    // An interval out of range falls back to 0 (Intraday), for example 12 or -1, so the label
    // lookup below has a valid index.
    params_.interval = params.interval >= 0 && params.interval < kIntervals ? params.interval : 0;
    params_.showMovingAvg50 = params.showMovingAvg50;
    params_.showMovingAvg200 = params.showMovingAvg200;
    params_.compareDJIA = params.compareDJIA;
    params_.compareNasdaq = params.compareNasdaq;
    params_.compareSP500 = params.compareSP500;
    params_.sizeFlag = params.sizeFlag;
    params_.spareFlag = params.spareFlag;
    const bool flags[5] = { params_.showMovingAvg50, params_.showMovingAvg200, params_.compareDJIA,
        params_.compareNasdaq, params_.compareSP500 };
    for (int i = 0; i < 5; ++i)
        options_[i]->setChecked(flags[i]);
    interval_->setText(buttonText(intervalLabel(params_.interval)));
    showSymbols();
    show();
    // Done after show(), because the frame geometry does not count the title bar and borders
    // before that.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    symbolEdit_->setFocus();
    // Queued, so openChart returns before the download begins and the caller can still connect to
    // chartUpdated.
    QMetaObject::invokeMethod(this, &CDlgChart::updateChart, Qt::QueuedConnection);
}

QString CDlgChart::quoteLine() const
{
    return quote_->text();
}

// Must follow each change of symbols_, because the field is a copy of the list and removeSymbols
// works on the field's text. It does not redraw the chart.
void CDlgChart::showSymbols()
{
    symbolsField_->setText(fromUtf8(symbols_.joined()));
    remove_->setEnabled(!symbols_.empty());
}

void CDlgChart::addSymbol()
{
    const std::string typed = trimBlanks(symbolEdit_->text().toStdString());
    if (typed.empty()) {
        sink_.warning(messageText(kMsgSymbolMissing));
        symbolEdit_->selectAll();
        symbolEdit_->setFocus();
        return;
    }
    // Cleared before the download instead of after it, so what the user types while it runs is
    // kept.
    symbolEdit_->clear();
    symbols_.add(typed); // a symbol already listed still redraws
    showSymbols();
    updateChart();
    symbolEdit_->setFocus();
}

void CDlgChart::enterSymbol()
{
    symbols_.clear();
    showSymbols();
    addSymbol();
}

// Works on the text of the field: the selection, or the cursor position as an empty range, is
// widened to whole symbols, that range is cut out, and the list is rebuilt from what remains.
void CDlgChart::removeSymbols()
{
    if (symbols_.empty()) {
        symbolEdit_->setFocus();
        return;
    }
    const QString text = symbolsField_->text();
    int start = symbolsField_->cursorPosition();
    int end = start;
    if (symbolsField_->hasSelectedText()) {
        start = symbolsField_->selectionStart();
        end = start + static_cast<int>(symbolsField_->selectedText().size());
    }
    const std::optional<TextRange> range = widenToSymbols(text, start, end);
    if (!range) {
        symbolEdit_->setFocus();
        return;
    }
    // The symbols about to go are shown selected for a moment before they are cut out.
    symbolsField_->setSelection(range->start, range->end - range->start);
    symbolsField_->setFocus();
    // The timer is tied to this window, so it does not fire once the window is deleted. Text and
    // range are captured together because the range fits that text alone: after two quick presses
    // the first timer cuts the symbols and the second finds other text and does nothing.
    QTimer::singleShot(kRemoveFeedbackMs, this, [this, text, range = *range] {
        if (symbolsField_->text() != text)
            return; // the list changed meanwhile
        // The end is exclusive: a range of 4 to 8 in a text of 12 characters keeps the first 4 and
        // the last 4.
        const QString rest = text.left(range.start) + text.mid(range.end);
        symbols_.setFromText(rest.toStdString());
        showSymbols();
        symbolEdit_->setFocus();
        QMetaObject::invokeMethod(this, &CDlgChart::updateChart, Qt::QueuedConnection);
    });
}

void CDlgChart::chooseInterval(int interval)
{
    if (interval < 0 || interval >= kIntervals)
        return;
    params_.interval = interval;
    interval_->setText(buttonText(intervalLabel(interval)));
    // setChecked does not emit triggered, so this loop cannot call chooseInterval again.
    for (QAction* a : intervalMenu_->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toInt() == interval);
    // A hidden window takes the new interval without a download; openChart posts the first one.
    if (isVisible())
        updateChart();
    symbolEdit_->setFocus();
}

void CDlgChart::readOptions()
{
    params_.showMovingAvg50 = options_[0]->isChecked();
    params_.showMovingAvg200 = options_[1]->isChecked();
    params_.compareDJIA = options_[2]->isChecked();
    params_.compareNasdaq = options_[3]->isChecked();
    params_.compareSP500 = options_[4]->isChecked();
    updateChart();
    symbolEdit_->setFocus();
}

// Runs one complete redraw, and returns only after the downloads are done. With no symbols it
// clears the page without a request, yet still counts as an update and emits chartUpdated.
void CDlgChart::updateChart()
{
    if (busy_) {
        // A download is running (its events are being dispatched): redraw once it is done, with
        // whatever the user has changed meanwhile.
        updateAgain_ = true;
        return;
    }
    busy_ = true;
    setWindowTitle(fromUtf8(symbols_.caption()));
    quote_->clear();
    if (symbols_.empty()) {
        image_ = QImage();
        page_.clear();
        browser_->clear();
    } else {
        WaitCursor wait;
        fetchChart();
        // The size is read again here because events handled during fetchChart may have changed
        // the list; fetchQuote needs at least one symbol.
        if (symbols_.size() == 1)
            fetchQuote();
    }
    ++updates_;
    // Must be cleared before the signal and the close below: a slot may ask for another update,
    // and closeEvent would postpone the close again while busy_ is set.
    busy_ = false;
    emit chartUpdated();
    // A postponed close wins over a postponed redraw. However many requests came in during the
    // download, one redraw follows, queued so that calls do not nest.
    if (closeWhenIdle_) {
        close();
    } else if (updateAgain_) {
        updateAgain_ = false;
        QMetaObject::invokeMethod(this, &CDlgChart::updateChart, Qt::QueuedConnection);
    }
}

void CDlgChart::fetchChart()
{
    // Sized once at the start, because list holds pointers into this vector and growing it would
    // invalidate them.
    std::vector<StockInfo> infos(symbols_.size());
    std::vector<const StockInfo*> list;
    for (size_t i = 0; i < infos.size(); ++i) {
        infos[i].symbol = symbols_.symbols()[i];
        list.push_back(&infos[i]);
    }
    // Reset first, so a missing folder, a failed download or unreadable data all end in a null
    // image and a page built without one.
    image_ = QImage();
    if (!privateFolder_.empty()) {
        QString folder = fromUtf8(privateFolder_);
        if (!folder.endsWith(u'/'))
            folder += u'/';
        const QString path = folder + unpredictableName();
        if (charts_.downloadChart(list, params_, path.toStdString())) {
            QFile file(path);
            // The format is detected from the data, so the ".img" ending does not matter.
            if (file.open(QIODevice::ReadOnly))
                image_.loadFromData(file.readAll());
        }
        // Runs whether or not the download succeeded, so a partly written file does not stay
        // behind either.
        QFile::remove(path);
    }
    ++imageSerial_;
    // image_ must hold its final value by now, since the browser asks for it by this name when it
    // shows the page.
    showPage(chartPageHtml(!image_.isNull(), "chart:image-" + std::to_string(imageSerial_)));
}

// Fills info through the pointer given to getQuotes, and passes the error state on so the line's
// text can depend on it. The symbol list must not be empty.
void CDlgChart::fetchQuote()
{
    StockInfo info;
    info.symbol = symbols_.symbols().front();
    StockInfoProvider provider;
    provider.setSettings(quoteSettings_);
    provider.getQuotes({ &info });
    quote_->setText(fromUtf8(chartQuoteLine(info, provider.isError(), viewLocale())));
}

void CDlgChart::showPage(const std::string& html)
{
    // Kept as given, because the browser would return its own rewritten HTML.
    page_ = fromUtf8(html);
    browser_->setHtml(page_);
}

void CDlgChart::findSymbol()
{
    if (!picker_)
        return;
    QString symbol;
    // The symbol is only placed in the edit; the user still has to add it or press Enter.
    if (picker_(this, symbol))
        symbolEdit_->setText(symbol.toUpper());
    symbolEdit_->setFocus();
}

// Does not call QDialog::reject, so Escape leaves the window open.
void CDlgChart::reject()
{
    updateChart();
}

// Receives Enter when the focused control has not used it up, as with the symbol edit. It is not
// passed on, since QDialog would look for a default button to click.
void CDlgChart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        enterSymbol();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Does not call QDialog's version, which goes through reject() and would here redraw instead of
// closing. While busy the window is hidden at once but the event is refused, because a receiver of
// closed may delete the window while updateChart is still running; updateChart calls close() again
// at its end.
void CDlgChart::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        // The download under way returns to this window; it closes as soon as it is done.
        closeWhenIdle_ = true;
        hide();
        event->ignore();
        return;
    }
    event->accept();
    hide();
    // Close events can come more than once, but the owner must be told to drop the window a single
    // time.
    if (!closedOnce_) {
        closedOnce_ = true;
        emit closed(this);
    }
}
