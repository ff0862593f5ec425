#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QProgressDialog;
class QWidget;

namespace banksift {

class MessagePresenter;

// Rows first to last, both included, joined by line feeds; called off the window's thread.
using RowsText = std::function<QString(qint64 first, qint64 last)>;

struct RowRange {
    qint64 first; // both included
    qint64 last;
};

// Puts rows of a report on the clipboard without ever closing it. A copy of up to AskAboveLines
// lines is made at once; a longer one asks first, then is built on a thread of its own behind a
// progress dialog with Cancel. A copy that runs out of memory says so, and nothing is copied.
class ReportCopy : public QObject {
    Q_OBJECT

public:
    // A million lines is about 7 MB of text, made in a fraction of a second; far more is seldom
    // meant, costs seconds and hundreds of megabytes, and stalls the programs it is pasted into.
    static constexpr qint64 AskAboveLines = 1'000'000;
    static constexpr qint64 RowsPerPart = 65'536; // between two looks at Cancel
    static constexpr std::chrono::milliseconds ShortCopyProgressDelay{500};

    ReportCopy(QWidget* dialog, MessagePresenter& presenter);
    ~ReportCopy() override;
    ReportCopy(const ReportCopy&) = delete;
    ReportCopy& operator=(const ReportCopy&) = delete;

    bool busy() const noexcept { return worker_ != nullptr; }
    void setPresenter(MessagePresenter& presenter) { presenter_ = &presenter; }

    // Copies head (when not empty, then a line feed) and the rows, in order; text must stay valid
    // until the copy ends. Does nothing while a copy is made. A text that reads the log is made
    // off the window's thread however short it is.
    void copy(std::vector<RowRange> rows, RowsText text, const QString& head = {},
              bool readsLog = false);

    // Drops the copy being made, if any; the clipboard keeps what it had.
    void cancel();

Q_SIGNALS:
    // Once for each copy that was begun: put on the clipboard, declined, cancelled or failed.
    void ended();

private:
    struct Job;
    class Worker;

    void reapWorker();
    void showProgress(qint64 lines);
    void endJob();
    void showFailure(qint64 lines);

    QWidget* dialog_;
    MessagePresenter* presenter_;
    std::shared_ptr<Job> job_;     // the copy the user waits for, until it ends or is cancelled
    std::shared_ptr<Job> running_; // the worker's, until it is joined
    std::unique_ptr<Worker> worker_;
    QPointer<QProgressDialog> progress_;
    QTimer progressTimer_;
    QTimer progressDelay_; // before the progress of a short copy shows
};

// The head and the rows as one text; empty when stop() said so between two parts. Throws
// std::bad_alloc when memory runs out.
QString JoinRows(const std::vector<RowRange>& rows, const RowsText& text, const QString& head,
                 const std::function<bool(qint64 rowsDone)>& goOn);

} // namespace banksift
