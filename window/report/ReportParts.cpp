/*
 * Builds the notes label, bank maps and row models that accompany a log and its ROM. The
 * constructor fills the notes first; if the ROM check has parts, it then cuts the bank map into
 * one slice per part and makes from each slice a ranges model, a report model and a map widget.
 * Slices number their banks from 0 while ROM queries use the whole log's numbers, so each part's
 * firstBank travels along to translate between them.
 */
#include "window/report/ReportParts.h"

#include "scan/Rom.h"
#include "window/map/BankMapView.h"
#include "window/messages/PlainLabel.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace banksift {

namespace {

// The scan's lines are ASCII but for names, which are the file system's.
QString Text(const std::string& line) {
    return QString::fromStdString(line);
}

} // namespace

ReportParts::ReportParts(std::shared_ptr<const BankMap> banks, QWidget* parent)
    : banks_(std::move(banks)) {
    notes_ = MakePlainLabel(QString(), parent);
    notes_->setObjectName(QStringLiteral("logNotes"));
    // notesText() reads nothing but banks_, so it can run before any part is built.
    notes_->setText(notesText());
    notes_->setVisible(!notes_->text().isEmpty());

    const RomCheck* check = rom();
    // Without parts, bankRows_ and maps_ stay null, and split() answers false.
    if (check == nullptr || check->parts().empty())
        return;
    std::vector<PartRows<ReportModel>::Part> bankParts;
    std::vector<PartRows<RangesModel>::Part> rangeParts;
    maps_ = new QWidget(parent);
    maps_->setObjectName(QStringLiteral("partMaps"));
    auto* column = new QVBoxLayout(maps_);
    column->setContentsMargins(0, 0, 0, 0);
    for (const LogPart& part : check->parts()) {
        auto slice = std::make_shared<const BankMap>(banks_->slice(part.firstBank, part.banks));
        const QString heading = Text(PartHeading(part));
        const RomPartView view(check, part.firstBank, *banks_);
        auto ranges = std::make_unique<const RangesModel>(slice, view);
        // The padding line is made here because ranges is moved into rangeParts below.
        const std::string padding = PaddingLine(ranges->ranges(), view);
        bankParts.push_back(
            {heading, part.firstBank, part.banks, std::make_unique<const ReportModel>(slice)});
        rangeParts.push_back({heading, part.firstBank, part.banks, std::move(ranges)});

        QLabel* title = MakePlainLabel(heading, maps_);
        title->setObjectName(QStringLiteral("partHeading"));
        title->setAccessibleName(heading);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        if (!padding.empty()) {
            QLabel* paddingLine = MakePlainLabel(Text(padding), maps_);
            paddingLine->setObjectName(QStringLiteral("partPadding"));
            column->addWidget(paddingLine);
        }
        auto* map = new BankMapView(*slice, maps_);
        map->setObjectName(QStringLiteral("partMap"));
        const qint64 first = part.firstBank;
        // The map asks in the part's own numbers: with first at 8, its banks 0 to 3 are looked up
        // as 8 to 11. The callback keeps this, so the maps must not outlive the object.
        map->setPadding(
            [this, first](qint64 from, qint64 to) { return isPadding(first + from, first + to); });
        column->addWidget(map);
        partMaps_.push_back(map);
        partBanks_.push_back(std::move(slice));
    }
    bankRows_ = std::make_unique<PartRows<ReportModel>>(std::move(bankParts));
    rangeRows_ = std::make_unique<PartRows<RangesModel>>(std::move(rangeParts));
}

ReportParts::~ReportParts() {
    delete maps_; // the part maps read the slices
}

QString ReportParts::notesText() const {
    QStringList lines;
    // LogNotes needs a RomCheck in any case; an empty one stands in when the log has no ROM.
    const RomCheck none;
    for (const std::string& line : LogNotes(*banks_, rom() ? *rom() : none))
        lines.append(Text(line));
    // With parts, each part shows its own padding line above its map, so none is added here.
    if (rom() != nullptr && rom()->parts().empty()) {
        const FreeRanges ranges(banks_);
        const std::string padding = PaddingLine(ranges, wholeRom());
        if (!padding.empty())
            lines.append(Text(padding));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ReportParts::summary() const {
    QStringList lines;
    // Maps and bank parts were added in the same loop, so index p names the same part in both.
    // Without parts the loop doesn't run and the null bankRows_ isn't touched.
    for (std::size_t p = 0; p < partMaps_.size(); ++p)
        lines.append(bankRows_->parts()[p].heading + QStringLiteral(": ") +
                     partMaps_[p]->summary());
    return lines.join(QLatin1Char('\n'));
}

bool ReportParts::isPadding(qint64 first, qint64 last) const {
    return rom() != nullptr && rom()->bytesAt(first, last).kind == RomBytes::Kind::Padding;
}

} // namespace banksift
