#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

class TCountryImages;
class TProxtData;
struct TMessageStrings;

// The rows of the checker's table: one per shown record, in the order they were added. A row
// refers to its record and never owns it; its texts are read from the record when drawn, so
// a changed record needs no more than RecordChanged.
class TProxyRows : public QAbstractTableModel {
public:
    static constexpr int kColumns = 10;
    static constexpr int kInfoColumn = 9;
    // Progress of the check shown in the last column.
    enum TInfo : std::uint8_t { inNone, inPending, inChecking, inDone, inError };

    TProxyRows(const TMessageStrings& ms, const TCountryImages& images, QObject* parent = nullptr);

    // Filling: BeginFill drops every row, Add appends one, EndFill shows the new rows at once.
    void BeginFill();
    void Add(TProxtData* record, int flagImage);
    void EndFill();

    int Count() const { return int(FRows.size()); }
    TProxtData* Record(int row) const { return FRows[row].Record; }
    int FlagImage(int row) const { return FRows[row].FlagImage; }
    // The first row of the record, or -1.
    int RowOf(const TProxtData* record) const { return FRowOf.value(record, -1); }
    TInfo Info(int row) const { return FRows[row].Info; }
    void SetInfo(int row, TInfo info);
    void SetAllInfo(TInfo info);
    // Shows the record's current results in its row.
    void RecordChanged(int row);
    // Drops the rows whose record `dead` picks, keeping the order of the rest.
    void RemoveIf(const std::function<bool(const TProxtData*)>& dead);

    QString Text(int row, int column) const;
    void SetCaptions(const QStringList& captions);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TRow {
        TProxtData* Record;
        int FlagImage;
        TInfo Info;
    };
    void IndexRows();
    QString InfoText(TInfo info) const;

    const TMessageStrings& ms;
    const TCountryImages& FImages;
    QVector<TRow> FRows;
    QHash<const TProxtData*, int> FRowOf;
    QStringList FCaptions;
};
