// The about box, also shown at start-up as the disclaimer.
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QCheckBox;
class QPushButton;

class CDlgAbout : public QDialog {
    Q_OBJECT
public:
    // Opens a web page in the user's browser.
    using UrlOpener = std::function<void(const QUrl& url)>;

    // `homePage` is shown on the link button (about mode); the browser opens it on a click.
    explicit CDlgAbout(const QUrl& homePage, QWidget* parent = nullptr);

    // Disclaimer mode shows "Don't show this message again" instead of the link.
    void setDisclaimerMode(bool on);
    // After OK: whether the disclaimer is to be shown again.
    bool disclaimerMode() const { return disclaimerMode_; }

    void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

    QCheckBox* dontShowBox() const { return dontShow_; }
    QPushButton* linkButton() const { return link_; }

    static QString disclaimerText();

public slots:
    void accept() override;
    void openHomePage();

private:
    bool disclaimerMode_ = false;
    QUrl homePage_;
    UrlOpener opener_;
    QCheckBox* dontShow_;
    QPushButton* link_;
};

// The start-up disclaimer: shows the box and returns whether it is to be shown next time
// (`showAgain` unchanged when the box is closed other than by OK).
bool runDisclaimer(QWidget* parent, const QUrl& homePage, bool showAgain);
