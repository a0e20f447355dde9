/*
 * Serves the checker's proxy table as a flat Qt model whose rows point at records they do not own,
 * each with a flag image index and a check-progress state. Rows are rebuilt only between BeginFill
 * and EndFill, or by RemoveIf, inside a model reset, and after each of these FRowOf is rebuilt so
 * RowOf finds a record's first row. Cell texts come from the record each time the view asks, so
 * result changes only need a dataChanged signal through SetInfo, SetAllInfo or RecordChanged.
 */
#include "checker/form/ProxyRows.h"

#include "app/Language.h"
#include "checker/form/CountryImages.h"
#include "model/ProxyList.h"

#include <QBrush>
#include <QColor>

namespace {

const QString kNone = QStringLiteral("-");

} // namespace

TProxyRows::TProxyRows(const TMessageStrings& ms, const TCountryImages& images, QObject* parent)
    : QAbstractTableModel(parent), ms(ms), FImages(images) {
    // Default header texts, one per column; SetCaptions replaces them.
    FCaptions = {QStringLiteral("Country"),     QStringLiteral("Active"),
                 QStringLiteral("IP"),          QStringLiteral("Type"),
                 QStringLiteral("BotNet"),      QStringLiteral("Get & Post"),
                 QStringLiteral("SSL (HTTPS)"), QStringLiteral("Speed"),
                 QStringLiteral("Ping"),        QStringLiteral("Info")};
}

void TProxyRows::BeginFill() {
    // Opens a reset that EndFill closes; Add calls in between send no signals, so views see the
    // new rows only once endResetModel runs.
    beginResetModel();
    FRows.clear();
    FRowOf.clear();
}

void TProxyRows::Add(TProxtData* record, int flagImage) {
    // Each new row starts with no progress shown; FRowOf is not updated here, so RowOf is out of
    // date until EndFill.
    FRows.append({record, flagImage, inNone});
}

void TProxyRows::EndFill() {
    IndexRows();
    endResetModel();
}

// The first row of each record wins, as a search from the top would find it.
void TProxyRows::IndexRows() {
    FRowOf.clear();
    FRowOf.reserve(FRows.size());
    // Going from the bottom up lets an earlier row overwrite a later one: a record at rows 2 and 5
    // is stored as 5, then replaced by 2.
    for (int i = int(FRows.size()) - 1; i >= 0; --i)
        FRowOf.insert(FRows[i].Record, i);
}

void TProxyRows::SetInfo(int row, TInfo info) {
    // The row must lie in 0..Count()-1.
    FRows[row].Info = info;
    const QModelIndex cell = index(row, kInfoColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void TProxyRows::SetAllInfo(TInfo info) {
    for (TRow& row : FRows)
        row.Info = info;
    // With no rows, index(Count() - 1, ...) would be invalid, so no signal is sent.
    if (!FRows.isEmpty())
        emit dataChanged(index(0, kInfoColumn), index(Count() - 1, kInfoColumn), {Qt::DisplayRole});
}

void TProxyRows::RecordChanged(int row) {
    // Covers columns 1 through 8, every role, leaving out Country and Info.
    emit dataChanged(index(row, 1), index(row, kInfoColumn - 1));
}

void TProxyRows::RemoveIf(const std::function<bool(const TProxtData*)>& dead) {
    beginResetModel();
    // Rows shift after removal, so the record-to-row index has to be rebuilt before the reset
    // ends.
    FRows.removeIf([&](const TRow& row) { return dead(row.Record); });
    IndexRows();
    endResetModel();
}

QString TProxyRows::InfoText(TInfo info) const {
    switch (info) {
    case inPending:
        return ms.sPending;
    case inChecking:
        return ms.sChecking;
    case inDone:
        return ms.sDone;
    case inError:
        return ms.sError;
    case inNone:
        break;
    }
    // inNone shows a dash.
    return kNone;
}

QString TProxyRows::Text(int row, int column) const {
    const TProxtData& r = *FRows[row].Record;
    switch (column) {
    case 0:
        return r.Country();
    case 1:
        return TriStateToText(r.Alive(), kNone, ms.sAlive, ms.sDead);
    case 2:
        return r.AsString();
    case 3:
        return r.TypeAsString();
    case 4:
        return TriStateToText(r.Botnet(), kNone, ms.sYes, ms.sNo);
    case 5:
        return TriStateToText(r.HttpPost(), kNone, ms.sYes, ms.sNo);
    case 6:
        return TriStateToText(r.HttpsPost(), kNone, ms.sYes, ms.sNo);
    case 7:
        return r.SpeedAsString();
    case 8:
        return r.PingAsString();
    case kInfoColumn:
        return InfoText(FRows[row].Info);
    }
    // A column outside 0..9 gives an empty string.
    return {};
}

void TProxyRows::SetCaptions(const QStringList& captions) {
    FCaptions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

int TProxyRows::rowCount(const QModelIndex& parent) const {
    // Flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TProxyRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TProxyRows::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value, not an out-of-range read.
    if (!index.isValid() || index.row() >= Count()) return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, column);
    case Qt::DecorationRole:
        // The flag in the first column, the state light in the second, nothing elsewhere.
        if (column == 0) return FImages.Image(FRows[row].FlagImage);
        // Taking the value modulo 3 keeps the image index in 0..2.
        if (column == 1) return FImages.Image(int(FRows[row].Record->Alive()) % 3);
        return {};
    case Qt::BackgroundRole:
        // Alternating shades: odd rows 0xE1E1E1, even rows 0xD6D6D6.
        return QBrush(QColor(row % 2 ? 0xE1E1E1 : 0xD6D6D6));
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    case Qt::TextAlignmentRole:
        // BotNet through Info are centred, matching their headers.
        return column >= 4 ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return FRows[row].Record->Country();
    }
    return {};
}

QVariant TProxyRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    // value() gives an empty string when fewer captions were set than there are columns.
    if (role == Qt::DisplayRole) return FCaptions.value(section);
    if (role == Qt::TextAlignmentRole && section >= 4) return QVariant(Qt::AlignCenter);
    return {};
}
