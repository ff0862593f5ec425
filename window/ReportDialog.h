#pragma once

#include <QDialog>

class QListView;

namespace banksift {

// A message box for reports of any length: it fits the screen and scrolls past a screenful.
class ReportDialog : public QDialog {
    Q_OBJECT

public:
    // text may break its lines with CR LF.
    ReportDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    // The report's lines joined by line feeds.
    QString text() const;

    // The selected lines when there are any, else the whole report.
    void copyToClipboard() const;

private:
    QStringList lines() const;

    QListView* view_;
};

} // namespace banksift
