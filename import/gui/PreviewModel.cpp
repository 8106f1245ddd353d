// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/gui/PreviewModel.h"

#include "platform/qt/QtCodec.h"

namespace ql::gui {
namespace {

// Number, question, answer and spell; the captions array and the column switch in data follow this
// order.
constexpr int ColumnCount = 4;

}  // namespace

PreviewModel::PreviewModel(const std::vector<PreviewRow>& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows)
{ }

// Only grows: when rows were appended since the last call, e.g. shown_ 3 and 5 rows, it announces
// rows 3 to 4; fewer or equal rows change nothing.
void PreviewModel::Sync()
{
    const int total = static_cast<int>(rows_.size());
    if (total <= shown_)
        return;
    beginInsertRows({}, shown_, total - 1);
    shown_ = total;
    endInsertRows();
}

int PreviewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int PreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PreviewModel::data(const QModelIndex& index, int role) const
{
    // Rows appended but not yet announced by Sync are treated as absent.
    if (!index.isValid() || index.row() >= shown_)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    // The tooltip repeats the display text, so a cut-off cell can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const PreviewRow& row = rows_[static_cast<size_t>(index.row())];
    switch (index.column()) {
    // The number is ASCII digits, so Latin-1 reads it directly; the other texts are GBK and need
    // converting.
    case 0: return QString::fromLatin1(row.number.data(), static_cast<qsizetype>(row.number.size()));
    case 1: return qt::FromGbk(row.question);
    case 2: return qt::FromGbk(row.answer);
    case 3: return qt::FromGbk(row.spell);
    default: return {};
    }
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the four columns keep the base class's behaviour.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return section == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const char* const captions[ColumnCount] = {"序号", "题目", "答案", "拼音首字母"};
    return QString::fromUtf8(captions[section]);
}

}  // namespace ql::gui
