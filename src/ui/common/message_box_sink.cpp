#include "ui/common/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

// Whatever the text holds (a name a user typed, a service's answer) is shown as it is, never
// read as markup.
void prepare(QMessageBox& box, QMessageBox::Icon icon, const std::string& text, const std::string& detail)
{
    box.setWindowTitle(u"Bourselle"_s);
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    // An address or a file name in a message can be selected and copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!detail.empty())
        box.setDetailedText(QString::fromStdString(detail));
}

} // namespace

MessageBoxSink::MessageBoxSink(QWidget* parent)
    : parent_(parent)
{
}

QWidget* MessageBoxSink::parentWidget() const
{
    if (parent_)
        return parent_;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void MessageBoxSink::show(int icon, const std::string& text, const std::string& detail)
{
    QMessageBox box(parentWidget());
    prepare(box, static_cast<QMessageBox::Icon>(icon), text, detail);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void MessageBoxSink::warning(const std::string& text, const std::string& detail)
{
    show(QMessageBox::Warning, text, detail);
}

void MessageBoxSink::information(const std::string& text, const std::string& detail)
{
    show(QMessageBox::Information, text, detail);
}

void MessageBoxSink::error(const std::string& text, const std::string& detail)
{
    show(QMessageBox::Critical, text, detail);
}

MessageSink::Answer MessageBoxSink::question(const std::string& text, Answer defaultAnswer)
{
    QMessageBox box(parentWidget());
    prepare(box, QMessageBox::Question, text, {});
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Closing the box without a choice (Escape, the window's close button) answers No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
