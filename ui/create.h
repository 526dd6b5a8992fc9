// SPDX-License-Identifier: MIT
// The main window: file choice, column preview, options and the Create button.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;

namespace tabulink {

class ReportPlacement;

// True in window mode: set by the main window's start-up handler. Every run the window starts is
// a window-mode run (the command line runs before any window is made).
inline bool Interactive = false;

// Main window: file choice, column preview, options, Create button. Closing it ends the program.
class TForm1 : public QWidget {
 public:
  static constexpr int kClientWidth = 780;
  static constexpr int kClientHeight = 227;
  // The status text keeps the leftmost pixels; the progress bar covers the rest of the status bar.
  static constexpr int kProgressBarLeft = 131;

  TForm1();
  ~TForm1() override;

  // Start-up handler: the window runs in window mode.
  void FormCreate();
  // "Create Pajek File": one conversion with the settings the controls show.
  void Button1Click();
  // "Input File": choose the table; derives the output name, previews, shows the Report window.
  void Button2Click();
  // "Output File": choose the network file.
  void Button3Click();
  // "Exit": ends the program.
  void Button4Click();
  // "Info": shows the Info window.
  void Button5Click();
  // The separator choice changed (an item picked or text typed).
  void SeperatorChange();
  // The text of the other separator changed.
  void otherChange();
  // Either mode button clicked: the direction buttons show only for a 1-mode network.
  void RadioButton1Click();
  void RadioButton2Click();

  // Column preview: splits the input file's first row and refills the five column selectors.
  // Throws RunError when the file exists but cannot be read.
  void UpdatePreview();

  // The separator in effect as bytes; cached until the separator controls change.
  std::string_view CurrentSeparator();

  // The index of the item that a combo box's text shows, -1 when its text shows none.
  static int SelectedIndex(const QComboBox* box);
  // The output name for an input name: its last four characters replaced by ".net", or ".net"
  // appended when a folder separator is among them (a file name shorter than four characters).
  static QString OutputNameFor(const QString& input_name);

  QPushButton* Button2;
  QLineEdit* SourceFileName;
  QPushButton* Button3;
  QLineEdit* DestinationFileName;
  QComboBox* Seperator;
  QLineEdit* other;
  QLineEdit* preview;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  QComboBox* ComboBox3;
  QGroupBox* GroupBox3;
  QLineEdit* Pre1;
  QComboBox* ComboBox4;
  QLineEdit* Suff1;
  QGroupBox* GroupBox4;
  QLineEdit* Pre2;
  QComboBox* ComboBox5;
  QLineEdit* Suff2;
  QSpinBox* Ignore;
  QGroupBox* GroupBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QGroupBox* GroupBox2;
  QRadioButton* RadioButton3;
  QRadioButton* RadioButton4;
  QCheckBox* empty;
  QCheckBox* loops;
  QPushButton* Button5;
  QPushButton* Button1;
  QPushButton* Button4;
  QStatusBar* StatusBar1;
  QProgressBar* ProgressBar1;
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void SetFocusOrder();
  // Runs a handler's body; an error that ends it is shown in the error box.
  template <typename Body>
  void Guarded(Body&& body);
  // Runs a file dialog starting at the name last chosen in it; the chosen name, or empty.
  static QString ChooseFile(QFileDialog* dialog, QString& last_choice);

  bool centred_ = false;
  // Keeps the Report window below this one once an input file choice has placed it there.
  ReportPlacement* report_placement_ = nullptr;
  QString last_input_choice_;
  QString last_output_choice_;
  bool separator_valid_ = false;
  std::string other_bytes_;
  std::string_view separator_;
};

// The main window, from start-up to the end of the program.
inline TForm1* Form1 = nullptr;

}  // namespace tabulink
