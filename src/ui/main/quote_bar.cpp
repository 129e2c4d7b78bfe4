/*
 * Lays out the quote bar's row of widgets and fetches quotes on request. Enter and the quote
 * button both run the fetch here, while the other buttons only emit signals for the owner to act
 * on. The last quoted symbol links the two paths: it is remembered before each fetch, so the
 * chart, information and price buttons still have a symbol once Enter has emptied the edit. The
 * busy state belongs to the caller and keeps a second fetch from starting during the first.
 */
#include "ui/main/quote_bar.h"

#include "ui/common/busy_guard.h"
#include "ui/common/wait_cursor.h"
#include "ui/main/program_tasks.h"
#include "ui/main/window_shared.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Selects the whole text whenever the edit gets the focus.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            // Selecting waits for the next turn of the event loop, since a mouse click that brings
            // the focus goes on to place the cursor and would drop the selection. With the edit as
            // context, the call lapses if the edit is destroyed first.
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
        // The event is passed on, so the edit still does its own focus handling.
        return false;
    }
};

QPushButton* smallButton(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    // The width comes from fixed letters, not the caption, so the one-letter buttons come out
    // equally wide.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(u"WW"_s) + 12);
    return button;
}

} // namespace

QuoteBar::QuoteBar(const WindowShared& shared, BusyState& busy, QWidget* parent)
    : QWidget(parent)
    , shared_(shared)
    , busy_(busy)
    , edit_(new QLineEdit(this))
    , quoteButton_(new QPushButton(u"&Quote"_s, this))
    , finderButton_(smallButton(u"S"_s, u"Symbol Finder"_s, this))
    , chartButton_(smallButton(u"C"_s, u"Chart"_s, this))
    , infoButton_(smallButton(u"I"_s, u"Security Information"_s, this))
    , priceButton_(smallButton(u"H"_s, u"Find Historical Price"_s, this))
    , text_(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Named for tests and tools that look for the quote bar's parts.
    edit_->setObjectName(u"quoteSymbol"_s);
    quoteButton_->setObjectName(u"quoteButton"_s);
    text_->setObjectName(u"quoteText"_s);
    edit_->setMaxLength(16);
    edit_->setFixedWidth(edit_->fontMetrics().horizontalAdvance(u"WWWWWWWW"_s) + 10);
    // The edit owns the filter, so both go together.
    edit_->installEventFilter(new SelectAllOnFocus(edit_));
    quoteButton_->setToolTip(u"Get Quote"_s);
    quoteButton_->setAutoDefault(false);
    text_->setTextFormat(Qt::PlainText);
    text_->setFrameShape(QFrame::StyledPanel);
    text_->setFrameShadow(QFrame::Sunken);
    // The label's width hint is ignored, so a long quote cannot widen the window; the stretch
    // factor gives it the space left over.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_->setMinimumWidth(60);
    layout->addWidget(edit_);
    layout->addWidget(quoteButton_);
    layout->addWidget(finderButton_);
    layout->addWidget(chartButton_);
    layout->addWidget(infoButton_);
    layout->addWidget(priceButton_);
    layout->addWidget(text_, 1);

    connect(edit_, &QLineEdit::returnPressed, this, [this] { quote(true); });
    connect(quoteButton_, &QPushButton::clicked, this, [this] { quote(false); });
    connect(finderButton_, &QPushButton::clicked, this, &QuoteBar::symbolFinderRequested);
    connect(chartButton_, &QPushButton::clicked, this, [this] { emit chartRequested(currentSymbol()); });
    connect(infoButton_, &QPushButton::clicked, this, [this] {
        const QString symbol = currentSymbol();
        // Unlike the chart and price requests, which may carry an empty symbol, this one is
        // emitted only with a symbol.
        if (!symbol.isEmpty())
            emit infoRequested(symbol);
    });
    connect(
        priceButton_, &QPushButton::clicked, this, [this] { emit priceFinderRequested(currentSymbol()); });
    // The buttons start disabled until the owner reports a connection.
    setConnected(false);
}

void QuoteBar::setConnected(bool connected)
{
    for (QPushButton* button : { quoteButton_, finderButton_, chartButton_, infoButton_, priceButton_ })
        button->setEnabled(connected);
}

QString QuoteBar::currentSymbol() const
{
    // After Enter on " ABC " the edit is empty and this returns "ABC".
    const QString typed = edit_->text().trimmed();
    return typed.isEmpty() ? lastSymbol_ : typed;
}

void QuoteBar::setSymbol(const QString& symbol)
{
    edit_->setText(symbol);
}

void QuoteBar::showQuoteText(const QString& text)
{
    text_->setText(text);
    // The whole text as a tip, for when it is wider than the bar; escaped, so a service's answer
    // is never read as markup.
    text_->setToolTip(
        text.isEmpty() ? QString() : u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s);
}

void QuoteBar::quote(bool fromEnterKey)
{
    if (busy_.isBusy())
        return;
    const QString typed = edit_->text().trimmed();
    if (typed.isEmpty()) {
        showQuoteText(QString());
        // Quoting an empty edit also forgets the last symbol, so currentSymbol() is then empty.
        lastSymbol_.clear();
        return;
    }
    lastSymbol_ = typed;
    edit_->selectAll();
    // Becomes null if the bar is destroyed during the fetch; the check below then returns before
    // any member is touched.
    QPointer<QuoteBar> alive(this);
    std::string text;
    {
        BusyGuard busy(busy_);
        WaitCursor wait;
        text = shared_.tasks.fetchQuoteBarText(
            typed.toStdString(), shared_.services, QLocale(), shared_.transport);
    }
    if (!alive)
        return;
    showQuoteText(QString::fromStdString(text));
    if (fromEnterKey)
        edit_->clear();
}
