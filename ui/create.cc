// SPDX-License-Identifier: MIT
#include "ui/create.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/platform/file.h"
#include "engine/run_error.h"
#include "engine/table_opening.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/report_placement.h"
#include "ui/window_feedback.h"
#include "ui/window_run.h"
#include "ui/window_settings.h"

namespace tabulink {
namespace {

// Builds the main window's controls at fixed or font-measured places and turns clicks and edits
// into file choices, previews and conversion runs. The constructor creates the controls, then
// their focus order, then sets window mode. Choosing an input file or changing the separator leads
// to UpdatePreview, which splits the first row and refills the column selectors; the Create button
// passes the window's settings to CreateNetwork. The separator is cached, so a handler that
// changes it must clear separator_valid_ before it previews. Handlers that preview or convert do
// so inside Guarded, which turns exceptions into an error box.
constexpr int kRowHeight = 24;

// The parent owns the new widget and deletes it, so callers keep plain pointers. An empty geometry
// is a placeholder for widgets whose place depends on a size hint that is known only after their
// text is set.
template <typename Widget>
Widget* Make(QWidget* parent, const char* name, QRect geometry) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

QLabel* Caption(QWidget* parent, const QString& text, QRect geometry,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  label->setAlignment(alignment);
  return label;
}

QLineEdit* TextField(QWidget* parent, const char* name, QRect geometry) {
  auto* field = Make<QLineEdit>(parent, name, geometry);
  UseHintBackground(field);
  return field;
}

// A drop-down list whose text can also be typed; Enter never adds the typed text as an item.
QComboBox* Selector(QWidget* parent, const char* name, QRect geometry) {
  auto* box = Make<QComboBox>(parent, name, geometry);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(16);
  UseHintBackground(box);
  return box;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* button = Make<QPushButton>(parent, name, geometry);
  button->setText(text);
  return button;
}

// A frame without a title.
QGroupBox* Frame(QWidget* parent, const char* name, QRect geometry) {
  auto* frame = Make<QGroupBox>(parent, name, geometry);
  frame->setTitle(QString());
  return frame;
}

// Places a frame with two radio buttons one above the other at (left, top), as wide as the wider
// button needs; returns the frame's right edge.
int PlaceRadioFrame(QGroupBox* frame, int left, int top, QRadioButton* upper, QRadioButton* lower) {
  constexpr int kPadding = 5;
  // Both buttons need their texts before this call, because the size hints come from them. With
  // hints of 90 and 110 and left = 100, the frame is 120 wide and the result is 220. The buttons'
  // own coordinates are relative to the frame, their parent.
  const int width = std::max(upper->sizeHint().width(), lower->sizeHint().width());
  upper->setGeometry(kPadding, 3, width, 20);
  lower->setGeometry(kPadding, 24, width, 20);
  frame->setGeometry(left, top, width + 2 * kPadding, 48);
  return left + width + 2 * kPadding;
}

// Rebuilds a column selector: `fixed` items, then the fields; selects `selected` if it exists.
void FillSelector(QComboBox* box, const QStringList& fixed, const QStringList& fields,
                  int selected) {
  box->clear();
  box->addItems(fixed);
  box->addItems(fields);
  // The count includes the fixed items. A one-column table offers no index 1 for the second
  // column, so that selector ends up with nothing selected. The explicit -1 is needed because Qt
  // makes the first item added to an empty box the current one.
  if (selected < box->count()) {
    box->setCurrentIndex(selected);
  } else {
    box->setCurrentIndex(-1);
    box->clearEditText();
  }
}

// Encodes the name the way Qt does for file system calls, which may differ from the encoding of
// ordinary text. The result is a copy, so it outlives the temporary byte array.
std::string FileNameBytes(const QString& name) {
  const QByteArray bytes = QFile::encodeName(name);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

TForm1::TForm1() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tabulink: Create Pajek Files from Text Files"));
  FixSize(this, kClientWidth, kClientHeight);
  // The control pointers have no value until this call returns, so it must come before
  // SetFocusOrder, which reads them.
  CreateControls();
  SetFocusOrder();
  FormCreate();
}

// Nothing is deleted by hand: the controls, the dialogs and the ReportPlacement are children of
// this window, and Qt deletes them with it.
TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  constexpr int kLeft = 6;
  constexpr int kRight = kClientWidth - 6;

  // The two file rows.
  Button2 = Button(this, "Button2", QStringLiteral("Input File"), {kLeft, 6, 100, kRowHeight + 2});
  SourceFileName = TextField(this, "SourceFileName", {112, 7, kRight - 112, kRowHeight});
  Button3 =
      Button(this, "Button3", QStringLiteral("Output File"), {kLeft, 36, 100, kRowHeight + 2});
  DestinationFileName = TextField(this, "DestinationFileName", {112, 37, kRight - 112, kRowHeight});

  // The separator row.
  constexpr int kSeparatorTop = 68;
  Caption(this, QStringLiteral("Separator:"), {kLeft, kSeparatorTop, 70, kRowHeight});
  Seperator = Selector(this, "Seperator", {78, kSeparatorTop, 110, kRowHeight});
  // The order of these items is a contract: CurrentSeparator casts an item's index to
  // SeparatorChoice, and SeperatorChange compares it with kOther. Reorder or insert items only
  // together with that enumeration.
  Seperator->addItems({QStringLiteral("tab"), QStringLiteral("comma"), QStringLiteral("semicolon"),
                       QStringLiteral("blank"), QStringLiteral("other")});
  Seperator->setCurrentIndex(0);
  Caption(this, QStringLiteral("other:"), {200, kSeparatorTop, 42, kRowHeight});
  other = TextField(this, "other", {244, kSeparatorTop, 44, kRowHeight});
  other->setText(QStringLiteral(":"));
  // Matches the initial choice "tab"; SeperatorChange enables the field when "other" is selected.
  other->setEnabled(false);
  Caption(this, QStringLiteral("Preview:"), {300, kSeparatorTop, 58, kRowHeight});
  preview = TextField(this, "preview", {360, kSeparatorTop, kRight - 360, kRowHeight});
  preview->setReadOnly(true);

  // The column row: captions above the selectors, the two pieces of line information in frames.
  constexpr int kCaptionTop = 98;
  constexpr int kFieldTop = 116;
  Caption(this, QStringLiteral("1st column:"), {kLeft, kCaptionTop, 120, 18});
  ComboBox1 = Selector(this, "ComboBox1", {kLeft, kFieldTop, 120, kRowHeight});
  Caption(this, QStringLiteral("2nd column:"), {132, kCaptionTop, 120, 18});
  ComboBox2 = Selector(this, "ComboBox2", {132, kFieldTop, 120, kRowHeight});
  Caption(this, QStringLiteral("Line values:"), {258, kCaptionTop, 96, 18});
  ComboBox3 = Selector(this, "ComboBox3", {258, kFieldTop, 96, kRowHeight});
  ComboBox3->addItem(QStringLiteral("1"));
  ComboBox3->setCurrentIndex(0);

  // Builds one prefix, column and suffix group and stores the new controls in the members passed
  // by reference. Positions inside are relative to the frame. The frames are 205 wide: the first
  // covers 360 to 565, and the second starts at 569 and ends at 774, which is kRight.
  const auto line_info = [this](const char* frame_name, int left, const QString& caption,
                                const char* prefix, const char* column, const char* suffix,
                                QLineEdit*& prefix_field, QComboBox*& column_box,
                                QLineEdit*& suffix_field) {
    QGroupBox* frame = Frame(this, frame_name, {left, 92, 205, 54});
    Caption(frame, QStringLiteral("Prefix"), {6, 4, 44, 18});
    Caption(frame, caption, {50, 4, 112, 18});
    Caption(frame, QStringLiteral("Suffix"), {162, 4, 40, 18});
    prefix_field = TextField(frame, prefix, {6, 23, 40, kRowHeight});
    column_box = Selector(frame, column, {50, 23, 108, kRowHeight});
    suffix_field = TextField(frame, suffix, {162, 23, 37, kRowHeight});
    return frame;
  };
  GroupBox3 = line_info("GroupBox3", 360, QStringLiteral("Other line infos 1:"), "Pre1",
                        "ComboBox4", "Suff1", Pre1, ComboBox4, Suff1);
  GroupBox4 = line_info("GroupBox4", 569, QStringLiteral("Other line infos 2:"), "Pre2",
                        "ComboBox5", "Suff2", Pre2, ComboBox5, Suff2);

  // The options row, laid out from the left by what each caption needs in the window's font; the
  // buttons stand at the right edge.
  constexpr int kOptionsTop = 152;
  constexpr int kGap = 6;
  QLabel* const ignore_from =
      Caption(this, QStringLiteral("Line(s) from"), {kLeft, kOptionsTop + 2, 0, 18});
  QLabel* const ignore_top =
      Caption(this, QStringLiteral("top to ignore"), {kLeft, kOptionsTop + 20, 0, 18});
  // The two labels start with zero width and then both get the width of the wider text, so the
  // spin box beside them clears both lines in whatever font the desktop uses.
  const int ignore_caption =
      std::max(ignore_from->sizeHint().width(), ignore_top->sizeHint().width());
  ignore_from->resize(ignore_caption, 18);
  ignore_top->resize(ignore_caption, 18);
  Ignore =
      Make<QSpinBox>(this, "Ignore", {kLeft + ignore_caption + 4, kOptionsTop + 8, 44, kRowHeight});
  Ignore->setRange(0, 10);
  Ignore->setValue(0);
  Ignore->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  UseHintBackground(Ignore);

  // Radio buttons with the same parent exclude one another, so the separate frames keep the mode
  // choice independent of the direction choice.
  GroupBox1 = Frame(this, "GroupBox1", {});
  RadioButton1 = Make<QRadioButton>(GroupBox1, "RadioButton1", {});
  RadioButton1->setText(QStringLiteral("1-mode network"));
  RadioButton2 = Make<QRadioButton>(GroupBox1, "RadioButton2", {});
  RadioButton2->setText(QStringLiteral("2-mode network"));
  RadioButton2->setChecked(true);
  // QRect::right() is the last pixel inside the rectangle, hence the + 1. If the captions are 70
  // wide, the spin box starts at 80, is 44 wide and has right() = 123, so this frame starts at 124
  // + 6 = 130.
  int left = PlaceRadioFrame(GroupBox1, Ignore->geometry().right() + 1 + kGap, kOptionsTop - 2,
                             RadioButton1, RadioButton2);

  GroupBox2 = Frame(this, "GroupBox2", {});
  RadioButton3 = Make<QRadioButton>(GroupBox2, "RadioButton3", {});
  RadioButton3->setText(QStringLiteral("directed (*Arcs)"));
  RadioButton4 = Make<QRadioButton>(GroupBox2, "RadioButton4", {});
  RadioButton4->setText(QStringLiteral("undirected (*Edges)"));
  RadioButton4->setChecked(true);
  // Hidden to match the initial 2-mode choice. The frame is still sized from their hints, so
  // showing them later does not shift the controls to its right.
  RadioButton3->hide();
  RadioButton4->hide();
  left = PlaceRadioFrame(GroupBox2, left + kGap, kOptionsTop - 2, RadioButton3, RadioButton4);

  empty = Make<QCheckBox>(this, "empty", {});
  empty->setText(QStringLiteral("allow empty cells"));
  loops = Make<QCheckBox>(this, "loops", {});
  loops->setText(QStringLiteral("allow loops"));
  loops->setChecked(true);
  const int options_width = std::max(empty->sizeHint().width(), loops->sizeHint().width());
  empty->setGeometry(left + kGap, kOptionsTop + 1, options_width, 20);
  loops->setGeometry(left + kGap, kOptionsTop + 23, options_width, 20);

  // From the right edge leftwards: "Exit", "Create Pajek File", "Info".
  int right = kRight;
  // Each call moves `right` past the button just placed plus a gap of 3, so the order of the calls
  // sets the order on screen. At the minimum widths "Exit" spans 734 to 774, "Create Pajek File"
  // 623 to 731 and "Info" 580 to 620; a wider caption pushes the later ones further left.
  const auto right_button = [this, &right](const char* name, const QString& text, int width) {
    QPushButton* button = Button(this, name, text, {});
    width = std::max(width, button->fontMetrics().horizontalAdvance(text) + 12);
    right -= width;
    button->setGeometry(right, kOptionsTop + 6, width, 30);
    right -= 3;
    return button;
  };
  Button4 = right_button("Button4", QStringLiteral("Exit"), 40);
  Button1 = right_button("Button1", QStringLiteral("Create Pajek File"), 108);
  Button5 = right_button("Button5", QStringLiteral("Info"), 40);

  // The status bar along the bottom edge, and the progress bar over all of it but its left end.
  constexpr int kStatusHeight = 22;
  StatusBar1 = Make<QStatusBar>(this, "StatusBar1",
                                {0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight});
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->showMessage(FromBytes(messages::kReady));
  // Created after the status bar, so that as a later sibling it is drawn on top of it. It runs
  // from 131 to 778 and leaves the left end free for the status text.
  ProgressBar1 = Make<QProgressBar>(this, "ProgressBar1",
                                    {kProgressBarLeft, kClientHeight - kStatusHeight + 2,
                                     kClientWidth - kProgressBarLeft - 2, kStatusHeight - 4});
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  // Qt's own dialogs: the same on every desktop, and the open dialog takes a typed name of a file
  // that does not exist, which a desktop's native open dialog may refuse.
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  // Any file, so that a typed name of a file that does not exist is taken too.
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  // The text-file filter comes first and is selected; the second shows every file, .csv and .tsv
  // tables among them.
  OpenDialog1->setNameFilters(
      {QStringLiteral("Textdateien (*.txt)"), QStringLiteral("All files (*)")});
  OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().front());
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
  SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);

  // Connected last, so that filling the controls above does not trigger the handlers: setting the
  // initial separator would otherwise start a preview before an input file has been chosen.
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Seperator, &QComboBox::currentTextChanged, this, &TForm1::SeperatorChange);
  connect(other, &QLineEdit::textChanged, this, &TForm1::otherChange);
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
}

void TForm1::SetFocusOrder() {
  QWidget* const order[] = {Button1,      Button2,      SourceFileName, DestinationFileName,
                            Button3,      Button4,      Button5,        Ignore,
                            ComboBox1,    ComboBox2,    Seperator,      other,
                            preview,      RadioButton1, RadioButton2,   RadioButton3,
                            RadioButton4, ComboBox3,    ComboBox4,      ComboBox5,
                            Pre1,         Suff1,        Pre2,           Suff2,
                            empty,        loops};
  // Each call puts one widget directly after the previous one, so the pairs must be linked from
  // front to back to form a single chain. A new control needs its place in this list.
  for (size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }
}

void TForm1::FormCreate() {
  // This window exists only in window mode: the command line runs before any window is made.
  Interactive = true;
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A show event can come more than once, for example after the window was hidden; centring again
  // would undo the place the user gave it.
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
  Button1->setFocus();
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  // Ends the program explicitly, because a Report or Info window that is still open could
  // otherwise keep the event loop running.
  QCoreApplication::quit();
}

// Keeps exceptions from leaving a Qt slot and entering the event loop. The handler for
// std::bad_alloc must stand before the one for std::exception, its base class, or it would not be
// reached. The feedback object is made outside the try block so that the handlers can use it.
template <typename Body>
void TForm1::Guarded(Body&& body) {
  WindowFeedback feedback;
  try {
    body();
  } catch (const RunError& error) {
    feedback.ErrorBoxFor(error);
  } catch (const std::bad_alloc&) {
    feedback.ErrorBox(messages::kOutOfMemory);
  } catch (const std::exception& error) {
    feedback.ErrorBox(error.what());
  }
}

void TForm1::Button1Click() {
  Guarded([this] {
    // The settings object refers to this window and is captured by reference, so it is declared
    // outside the lambda and must live until the run has ended.
    WindowSettings settings(*this);
    WindowFeedback feedback;
    RunBesideWindows([&](RunFeedback& run) { CreateNetwork(settings, run, RunMode::kWindow); },
                     feedback);
  });
}

// The remembered name changes only when a choice is accepted. Cancelling returns an empty string,
// on which both callers leave their fields as they were. A null choice list is treated like a
// cancel.
QString TForm1::ChooseFile(QFileDialog* dialog, QString& last_choice) {
  if (!last_choice.isEmpty()) dialog->selectFile(last_choice);
  if (dialog->exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty()) return QString();
  last_choice = chosen.front();
  return last_choice;
}

// "/d/table.txt" becomes "/d/table.net". For "/d/a.b" the last four characters are "/a.b", which
// hold a separator, so the result is "/d/a.b.net". Taking the minimum with the length keeps the
// cut within a very short name.
QString TForm1::OutputNameFor(const QString& input_name) {
  const qsizetype dropped = std::min<qsizetype>(4, input_name.size());
  // A file name of fewer than four characters: dropping four would cut into its folder's name, so
  // the ending goes behind the whole name and the output stays beside the input.
  const QStringView last = QStringView(input_name).right(dropped);
  if (last.contains(QLatin1Char('/')) || last.contains(QDir::separator())) {
    return input_name + QStringLiteral(".net");
  }
  return input_name.chopped(dropped) + QStringLiteral(".net");
}

void TForm1::Button2Click() {
  const QString name = ChooseFile(OpenDialog1, last_input_choice_);
  if (name.isEmpty()) return;
  // The field must be set before UpdatePreview, which reads the input name from it. If the preview
  // throws, both names stay in place but the Report window is not opened and nothing is logged; a
  // missing or empty file only brings a message, and the steps after it still run.
  SourceFileName->setText(name);
  DestinationFileName->setText(OutputNameFor(name));
  Guarded([this] {
    UpdatePreview();
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
    // Made once and then reused, since each object installs its own event filters. The Report
    // window is shown beforehand, so its native window exists when Place positions it.
    if (report_placement_ == nullptr) report_placement_ = new ReportPlacement(this, Form3);
    report_placement_->Place();
    WindowFeedback feedback;
    feedback.AppendReportText(QStringLiteral("Input file selected: ") + SourceFileName->text());
    feedback.AppendReportText(QStringLiteral("Output file selected: ") +
                              DestinationFileName->text());
  });
}

void TForm1::Button3Click() {
  const QString name = ChooseFile(SaveDialog1, last_output_choice_);
  if (name.isEmpty()) return;
  DestinationFileName->setText(name);
  WindowFeedback feedback;
  feedback.AppendReportText(QStringLiteral("Output file selected: ") + name);
}

void TForm1::Button4Click() { QCoreApplication::quit(); }

void TForm1::Button5Click() {
  Form2->show();
  // Showing a window that is already visible does not bring it forward, so it is also raised and
  // activated.
  Form2->raise();
  Form2->activateWindow();
}

void TForm1::SeperatorChange() {
  // Cleared before the preview, which would otherwise split the row with the old separator. This
  // handler runs on each change of the text, including half-typed words; a text that matches no
  // item counts as no choice.
  separator_valid_ = false;
  other->setEnabled(SelectedIndex(Seperator) == static_cast<int>(SeparatorChoice::kOther));
  Guarded([this] { UpdatePreview(); });
}

void TForm1::otherChange() {
  separator_valid_ = false;
  Guarded([this] { UpdatePreview(); });
}

void TForm1::RadioButton1Click() {
  // Visibility follows the state of the 1-mode button and not which button was clicked, so both
  // buttons can share this handler.
  const bool one_mode = RadioButton1->isChecked();
  RadioButton3->setVisible(one_mode);
  RadioButton4->setVisible(one_mode);
}

void TForm1::RadioButton2Click() { RadioButton1Click(); }

int TForm1::SelectedIndex(const QComboBox* box) {
  const QString text = box->currentText();
  const int current = box->currentIndex();
  // The text decides, because typing into an editable box can leave the current index on another
  // item. The current item is tried first for the sake of duplicates: with two columns both headed
  // "id" and the second one picked, this returns 1, while the search below would return 0.
  if (current >= 0 && box->itemText(current) == text) return current;
  // An empty text with nothing selected selects no empty item.
  if (text.isEmpty()) return -1;
  return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The result may point into other_bytes_, which is therefore a member and is rewritten only
// together with separator_. Callers that keep the separator beyond the next change of the controls
// must copy it, as UpdatePreview does. An index of -1 or one beyond the known choices becomes
// kNone.
std::string_view TForm1::CurrentSeparator() {
  if (!separator_valid_) {
    const int index = SelectedIndex(Seperator);
    const auto choice = index >= 0 && index < static_cast<int>(SeparatorChoice::kNone)
                            ? static_cast<SeparatorChoice>(index)
                            : SeparatorChoice::kNone;
    other_bytes_ = ToBytes(other->text());
    separator_ = SeparatorFromChoice(choice, other_bytes_);
    separator_valid_ = true;
  }
  return separator_;
}

void TForm1::UpdatePreview() {
  WindowFeedback feedback;
  const std::string name(Trim(FileNameBytes(SourceFileName->text())));
  if (!FileExists(name)) {
    feedback.MessageBox(messages::kPreviewInputMissing);
    return;
  }
  QStringList texts;
  {
    TableRequest request;
    request.path = name;
    request.separator = std::string(CurrentSeparator());
    OpenedTable input(request);
    const std::unique_ptr<RowSource> table = input.Rows(Fields::kMaxFields, size_t{64} << 10);
    Fields fields;
    if (table->Next(fields) == RowKind::kEnd) {
      input.Close();
      feedback.MessageBox(messages::kPreviewInputEmpty);
      return;
    }
    for (int64_t k = 1; k <= fields.count(); ++k) texts.push_back(FromBytes(fields[k]));
    input.Close();
  }

  preview->setText(texts.join(QStringLiteral("___")));
  const QString ignore = QStringLiteral("<ignore>");
  // Column 1 and column 2 start on the first and second field, the others on "<ignore>". The fixed
  // items shift the field positions: the first field has index 0 in ComboBox1 and ComboBox2, 2 in
  // ComboBox3, and 1 in ComboBox4 and ComboBox5. Code that turns an index into a column must allow
  // for this. Refilling discards earlier selections.
  FillSelector(ComboBox1, {}, texts, 0);
  FillSelector(ComboBox2, {}, texts, 1);
  FillSelector(ComboBox3, {ignore, QStringLiteral("1")}, texts, 0);
  FillSelector(ComboBox4, {ignore}, texts, 0);
  FillSelector(ComboBox5, {ignore}, texts, 0);
}

}  // namespace tabulink
