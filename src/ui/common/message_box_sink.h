// The program's message sink: modal QMessageBoxes with plain-text contents.
#pragma once

#include "base/message_sink.h"

#include <QPointer>

class QWidget;

class MessageBoxSink : public MessageSink {
public:
    // The boxes belong to `parent` (not owned); without one, to the active window.
    explicit MessageBoxSink(QWidget* parent = nullptr);

    void warning(const std::string& text, const std::string& detail = {}) override;
    void information(const std::string& text, const std::string& detail = {}) override;
    void error(const std::string& text, const std::string& detail = {}) override;
    Answer question(const std::string& text, Answer defaultAnswer) override;

private:
    QWidget* parentWidget() const;
    // An OK box with the QMessageBox::Icon `icon`.
    void show(int icon, const std::string& text, const std::string& detail);

    QPointer<QWidget> parent_;
};
