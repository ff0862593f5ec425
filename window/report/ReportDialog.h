#pragma once

#include "scan/BankMap.h"

#include <QDialog>
#include <memory>

namespace banksift {

class BankMapView;
class ReportModel;
class ReportView;

// A message box for reports of any length: a picture of the bank map above the report's lines; it
// keeps the bank map, not the text, fits the screen and scrolls past a screenful.
class ReportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReportDialog(BankMap banks, QWidget* parent = nullptr);
    ~ReportDialog() override;

    ReportDialog(const ReportDialog&) = delete;
    ReportDialog& operator=(const ReportDialog&) = delete;

    std::shared_ptr<const BankMap> banks() const { return banks_; }

    // The report's lines joined by line feeds.
    QString text() const;

    // The report's lines as its text gives them: each line of the lists closed by CR LF.
    QString reportText() const;

    // The selected lines in order when there are any, else the whole report.
    void copyToClipboard() const;

    // Selects the line of bank and scrolls to it; does nothing when the report lists no bank.
    void showBank(qint64 bank);

private:
    void fitToScreen();

    std::shared_ptr<const BankMap> banks_;
    std::unique_ptr<const ReportModel> model_;
    BankMapView* map_; // deleted before the model and the bank map go
    ReportView* view_; // likewise

    QWidget* buttons_ = nullptr;
};

} // namespace banksift
