// Where the windows and dialogs report failures and ask their questions. The real sink shows
// modal message boxes; tests install a scripted one that records the texts and answers.
#pragma once

#include <QString>

class QWidget;

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // An OK box with an exclamation icon.
    virtual void warning(QWidget* parent, const QString& text) = 0;
    // An OK box with an information icon.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // An OK box with an error icon.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A Yes/No box with a question icon; true for Yes. `defaultYes` false makes No the default
    // button, as every question that may lose data does.
    virtual bool question(QWidget* parent, const QString& text, bool defaultYes) = 0;
};

// Shows QMessageBox boxes with the program's caption; texts are shown as plain text.
class MessageBoxSink : public MessageSink {
public:
    void warning(QWidget* parent, const QString& text) override;
    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text, bool defaultYes) override;
};
