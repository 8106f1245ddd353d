// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/PreviewRow.h"

#include <QAbstractTableModel>

#include <vector>

namespace ql::gui {

// The preview list's rows as a table: 序号, 题目, 答案, 拼音首字母. It reads
// the rows where the import core keeps them and converts a cell from GBK
// only when the view asks for it, so a list of 100,000 questions costs no
// widget item per cell. The core appends rows while it reads; the view sees
// them when Sync() is called.
class PreviewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit PreviewModel(const std::vector<PreviewRow>& rows, QObject* parent = nullptr);

    // Shows the rows appended since the last call.
    void Sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<PreviewRow>& rows_;
    int shown_ = 0;
};

}  // namespace ql::gui
