#pragma once

#include <QDialog>

class QTextEdit;

namespace banksift {

// A modal warning under the application's name with one OK button. The message is plain text
// that wraps at any character where a word is wider than the box and can be selected and copied,
// so that a long path can be read whole.
class ErrorBox : public QDialog {
    Q_OBJECT

public:
    explicit ErrorBox(const QString& message, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextEdit* message_;
};

} // namespace banksift
