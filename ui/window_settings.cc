// SPDX-License-Identifier: MIT
#include "ui/window_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "ui/create.h"
#include "ui/window_feedback.h"

namespace tabulink {
namespace {

std::string FileNameBytes(const QLineEdit* field) {
  const QByteArray name = QFile::encodeName(field->text());
  return std::string(name.constData(), static_cast<size_t>(name.size()));
}

// Line information from a selector whose item 0 is "<ignore>" and item k is field k.
LineInfoChoice LineInfo(const QComboBox* column, const QLineEdit* prefix, const QLineEdit* suffix) {
  LineInfoChoice info;
  const int index = TForm1::SelectedIndex(column);
  if (index >= 1) {
    info.column = index;
    info.prefix = ToBytes(prefix->text());
    info.suffix = ToBytes(suffix->text());
  }
  return info;
}

// What the spin box shows; a text that is no whole number counts as 0.
int64_t TopLines(const QSpinBox* ignore) {
  bool ok = false;
  const int typed = ignore->cleanText().toInt(&ok);
  if (!ok) return 0;
  return std::clamp(typed, ignore->minimum(), ignore->maximum());
}

EdgeFormat EdgeFormatOf(const TForm1& form) {
  EdgeFormat format;
  // Item 0 "<ignore>": no value; item 1 "1": the constant; item k >= 2: field k - 1.
  const int value = TForm1::SelectedIndex(form.ComboBox3);
  if (value == 1) {
    format.value = ValueKind::kConstantOne;
  } else if (value >= 2) {
    format.value = ValueKind::kField;
    format.value_column = value - 1;
  }
  format.info1 = LineInfo(form.ComboBox4, form.Pre1, form.Suff1);
  format.info2 = LineInfo(form.ComboBox5, form.Pre2, form.Suff2);
  return format;
}

}  // namespace

WindowSettings::WindowSettings(TForm1& form)
    : input_(FileNameBytes(form.SourceFileName)),
      output_(FileNameBytes(form.DestinationFileName)),
      separator_(form.CurrentSeparator()),
      first_column_(TForm1::SelectedIndex(form.ComboBox1) + 1),
      second_column_(TForm1::SelectedIndex(form.ComboBox2) + 1),
      mode_(form.RadioButton2->isChecked() ? 2 : 1),
      top_lines_(TopLines(form.Ignore)),
      format_(EdgeFormatOf(form)),
      empty_allowed_(form.empty->isChecked()),
      loops_allowed_(form.loops->isChecked()),
      undirected_(form.RadioButton4->isChecked()) {}

}  // namespace tabulink
