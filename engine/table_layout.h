// SPDX-License-Identifier: MIT
// How a text table is laid out: its separator, its quote rule, and how many fields a row must
// deliver.
#pragma once

#include <cstdint>
#include <string>

#include "engine/field_splitter.h"

namespace tabulink {

// What the reader does with the quote characters of a row before it is split.
enum class QuoteRule {
  // Every double quote, then every apostrophe, is removed; they never group text.
  kStrip,
  // RFC 4180: a field that starts with a double quote (blanks before it are dropped) may hold
  // separators, line breaks and "" for a quote; text after its closing quote stays in the cell.
  // Apostrophes are plain characters. Outside quoted text a byte 26 ends the data and CRs are
  // dropped; inside it, every byte is kept.
  kCsv,
  // Quotes are plain characters.
  kNone,
};

struct TableLayout {
  std::string separator = "\t";
  QuoteRule quotes = QuoteRule::kStrip;
  int64_t max_fields = Fields::kMaxFields;  // the highest field a row must deliver
};

}  // namespace tabulink
