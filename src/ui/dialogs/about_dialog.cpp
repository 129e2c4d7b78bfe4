/*
 * Builds the about box and runs it a second way as the start-up disclaimer. The constructor lays
 * out both variants at once and starts in about mode; setDisclaimerMode then swaps the link for
 * the check box. In disclaimer mode one flag does double duty: it holds the mode while the box is
 * open, and accept overwrites it with the answer that runDisclaimer reads back.
 */
#include "ui/dialogs/about_dialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString CDlgAbout::disclaimerText()
{
    return u"This program is provided without any guarantee of reliability, "
           u"accuracy of information, or correctness of operation.  The author is not "
           u"responsible for any damages that may occur as a result of using this program.  Use "
           u"this program entirely at your own risk."_s;
}

CDlgAbout::CDlgAbout(const QUrl& homePage, QWidget* parent)
    : QDialog(parent)
    , homePage_(homePage)
    , opener_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setWindowTitle(u"About Bourselle!"_s);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* name = new QLabel(u"Bourselle! Version 0.15j"_s, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* heading = new QLabel(u"Important disclaimer:"_s, this);
    auto* text = new QLabel(disclaimerText(), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(340);

    link_ = new QPushButton(homePage_.toDisplayString(), this);
    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setStyleSheet(u"QPushButton { color: palette(link); text-decoration: underline; }"_s);
    connect(link_, &QPushButton::clicked, this, &CDlgAbout::openHomePage);
    dontShow_ = new QCheckBox(u"&Don't show this message again"_s, this);
    // Hidden to match the initial false of disclaimerMode_; setDisclaimerMode keeps the two in
    // step afterwards.
    dontShow_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgAbout::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addSpacing(8);
    texts->addWidget(heading);
    texts->addWidget(text);
    texts->addWidget(link_, 0, Qt::AlignLeft);
    texts->addWidget(dontShow_);
    top->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The dialog follows its layout's size hint, so it refits itself when the link and the check
    // box change places.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDlgAbout::setDisclaimerMode(bool on)
{
    disclaimerMode_ = on;
    dontShow_->setVisible(on);
    link_->setVisible(!on);
}

void CDlgAbout::accept()
{
    // The answer must be in the flag before the base class ends exec(): box ticked gives false,
    // unticked gives true.
    disclaimerMode_ = !dontShow_->isChecked();
    QDialog::accept();
}

void CDlgAbout::openHomePage()
{
    // Calling an empty std::function throws, and setUrlOpener may have set one; an invalid address
    // is not opened either.
    if (opener_ && homePage_.isValid())
        opener_(homePage_);
}

bool runDisclaimer(QWidget* parent, const QUrl& homePage, bool showAgain)
{
    CDlgAbout box(homePage, parent);
    box.setDisclaimerMode(true);
    // Escape or the close button skips accept, so a tick made before closing that way is dropped
    // and the caller's value comes back: false stays false.
    if (box.exec() != QDialog::Accepted)
        return showAgain;
    return box.disclaimerMode();
}
