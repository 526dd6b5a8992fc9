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

}  // namespace

std::string WindowSettings::InputFileName() { return FileNameBytes(form_.SourceFileName); }

std::string WindowSettings::OutputFileName() { return FileNameBytes(form_.DestinationFileName); }

std::string_view WindowSettings::Separator() { return form_.CurrentSeparator(); }

int64_t WindowSettings::FirstColumn() { return TForm1::SelectedIndex(form_.ComboBox1) + 1; }

int64_t WindowSettings::SecondColumn() { return TForm1::SelectedIndex(form_.ComboBox2) + 1; }

int64_t WindowSettings::Mode() { return form_.RadioButton2->isChecked() ? 2 : 1; }

int64_t WindowSettings::TopLinesToIgnore() {
  // What the spin box shows; a text that is no whole number counts as 0.
  bool ok = false;
  const int typed = form_.Ignore->cleanText().toInt(&ok);
  if (!ok) return 0;
  return std::clamp(typed, form_.Ignore->minimum(), form_.Ignore->maximum());
}

const EdgeFormat& WindowSettings::EdgeRecordFormat() {
  if (!format_) {
    EdgeFormat format;
    // Item 0 "<ignore>": no value; item 1 "1": the constant; item k >= 2: field k - 1.
    const int value = TForm1::SelectedIndex(form_.ComboBox3);
    if (value == 1) {
      format.value = ValueKind::kConstantOne;
    } else if (value >= 2) {
      format.value = ValueKind::kField;
      format.value_column = value - 1;
    }
    format.info1 = LineInfo(form_.ComboBox4, form_.Pre1, form_.Suff1);
    format.info2 = LineInfo(form_.ComboBox5, form_.Pre2, form_.Suff2);
    format_ = std::move(format);
  }
  return *format_;
}

bool WindowSettings::EmptyCellsAllowed() { return form_.empty->isChecked(); }

bool WindowSettings::LoopsAllowed() { return form_.loops->isChecked(); }

bool WindowSettings::Undirected() { return form_.RadioButton4->isChecked(); }

}  // namespace tabulink
