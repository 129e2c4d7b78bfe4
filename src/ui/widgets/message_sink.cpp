/*
 * Puts messages and yes/no questions to the user in modal message boxes; the public methods choose
 * icon and buttons and pass through show(), which blocks until the box is answered.
 */
#include "ui/widgets/message_sink.h"

#include <QMessageBox>

namespace {

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, QStringLiteral("Bourselle"), text, buttons, parent);
    // Keeps text that looks like markup, such as a name with angle brackets, from being rendered
    // as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void MessageBoxSink::warning(QWidget* parent, const QString& text)
{
    show(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxSink::information(QWidget* parent, const QString& text)
{
    show(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxSink::error(QWidget* parent, const QString& text)
{
    show(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

// Only Yes gives true. Escape counts as No even when `defaultYes` puts Enter on Yes.
bool MessageBoxSink::question(QWidget* parent, const QString& text, bool defaultYes)
{
    return show(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
               defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}
