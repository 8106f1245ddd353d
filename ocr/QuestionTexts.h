// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ql::ocr {

// The bank's questions as the matcher reads them: GBK text by position, each
// with the row it came from, so the row can be read back for its answer.
class QuestionTexts {
public:
    virtual ~QuestionTexts() = default;
    virtual size_t Count() const = 0;
    virtual std::string_view Question(size_t index) const = 0;
    virtual std::int64_t RowId(size_t index) const = 0;
};

}  // namespace ql::ocr
