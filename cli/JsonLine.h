// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql::cli {

// A UTF-8 text as a JSON string, quotes included. Control characters are
// escaped, so a stored question cannot break the one-object-a-line form.
std::string JsonString(std::string_view utf8);

// One hit of qlq search --json (and of the other commands that list bank
// questions) as one line: {"question":...,"answer":...,"spell":...} with the
// keys in this order, and "score" last where the command scores its hits.
std::string HitJsonLine(std::string_view question, std::string_view answer, std::string_view spell,
                        std::optional<double> score = std::nullopt);

// One hit of qlq ocr --json: HitJsonLine with the score, then "option": the
// label of the option the picture shows the answer in ("B"), or null.
std::string OcrHitJsonLine(std::string_view question, std::string_view answer, std::string_view spell, double score,
                           std::string_view option);

}  // namespace ql::cli
