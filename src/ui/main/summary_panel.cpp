#include "ui/main/summary_panel.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "ui/main/main_texts.h"
#include "ui/widgets/mini_markup.h"
#include "view/summary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

using namespace Qt::StringLiterals;

SummaryPanel::SummaryPanel(BVDatabase& database, MessageSink& messages, QWidget* parent)
    : QWidget(parent)
    , database_(database)
    , messages_(messages)
    , table_(new QLabel(this))
    , note_(new QLabel(this))
    , icon_(new QLabel(this))
    , dividends_(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    table_->setTextFormat(Qt::RichText);
    table_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    table_->setAutoFillBackground(false);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize, iconSize));
    icon_->setAlignment(Qt::AlignTop);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setText(QString::fromUtf8(messageText(kMsgSummarySelectionNote)));
    layout->addWidget(table_, 1);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(note_, 1, Qt::AlignTop);
    dividends_->setTextFormat(Qt::PlainText);
    dividends_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(dividends_, 0, Qt::AlignTop);
    hideAll();
}

void SummaryPanel::hideAll()
{
    dividends_->hide();
    table_->hide();
    note_->hide();
    icon_->hide();
}

bool SummaryPanel::isTableShown() const
{
    return !table_->isHidden();
}

bool SummaryPanel::isNoteShown() const
{
    return !note_->isHidden();
}

bool SummaryPanel::refresh(BVDatabaseConn* connection, int32_t portfolioId, bool heldView, bool selectedOnly,
    const std::vector<int32_t>& selectedIds)
{
    switch (summaryPanelState(portfolioId != 0, selectedOnly, static_cast<int>(selectedIds.size()))) {
    case SummaryPanelState::Hidden:
        hideAll();
        return true;
    case SummaryPanelState::Note:
        table_->hide();
        icon_->show();
        note_->show();
        return true;
    case SummaryPanelState::Table:
        break;
    }
    note_->hide();
    icon_->hide();
    SummaryTexts texts;
    const int result = getPortfolioSummary(database_, connection, portfolioId, heldView,
        selectedOnly ? &selectedIds : nullptr, QLocale(), texts);
    if (result != BVDatabase::Ok) {
        hideAll();
        markup_.clear();
        if (result != BVDatabase::NotFound)
            messages_.error(messageText(kMsgSummaryFailed));
        return false;
    }
    const std::string markup = summaryMarkup(texts, heldView);
    if (markup != markup_ || table_->isHidden()) {
        // Set only when it changed, so an unchanged summary does not flicker.
        markup_ = markup;
        table_->setText(miniMarkupToRichText(QString::fromStdString(markup)));
    }
    table_->show();
    refreshDividends(connection, portfolioId);
    return true;
}

bool SummaryPanel::isDividendsShown() const
{
    return !dividends_->isHidden();
}

void SummaryPanel::refreshDividends(BVDatabaseConn* connection, int32_t portfolioId)
{
    const std::optional<int64_t> total
        = dividendsTotal ? dividendsTotal(connection, portfolioId) : std::nullopt;
    if (!total) {
        dividends_->hide();
        return;
    }
    dividends_->setText(u"Dividends  "_s + QLocale().toString(static_cast<double>(*total) / 100.0, 'f', 2));
    dividends_->show();
}
