#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace banksift {

// A message box for reports of any length: it fits the screen and scrolls past a screenful.
class ReportDialog : public QDialog {
    Q_OBJECT

public:
    // text may break its lines with CR LF.
    ReportDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    QString text() const;

    // The selection when there is one, else the whole report.
    void copyToClipboard() const;

private:
    QPlainTextEdit* view_;
};

} // namespace banksift
