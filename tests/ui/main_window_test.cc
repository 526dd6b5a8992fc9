// SPDX-License-Identifier: MIT
// The main window on the offscreen platform: controls, file choice, column preview and runs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "tests/ui/modal_driver.h"
#include "tests/ui/run_hold.h"
#include "tests/ui/window_test_support.h"
#include "ui/Unit3.h"
#include "ui/create.h"
#include "ui/window_feedback.h"
#include "ui/window_mode.h"

namespace tabulink {
namespace {

using testing::ModalDriver;
using testing::ReadFile;
using testing::ReportLineCount;
using testing::ReportLinesSince;
using testing::WriteFile;

// Drives a single Form1, made in initTestCase and kept for the whole class, and compares its
// fields, message boxes, report lines and written networks with what is expected. Before each
// test, init makes a new ModalDriver and then resets the settings. A typical test writes a table
// with Table(), loads it with Preview(), which fills the column selectors, sets the controls and
// the output name, and runs with Create(), which returns the texts of the boxes shown. File names,
// preview and report stay as the test before left them, so tests name their own files and count
// report lines from a mark taken beforehand.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

}  // namespace

// Qt Test runs the slots in the order declared, and startsInItsInitialState depends on it: it
// expects empty selectors, which the first preview fills for good.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  // Closes every box and dialog of a test, also the ones that it does not look at.
  std::unique_ptr<ModalDriver> driver_;
  // The test's driver, with the boxes seen so far forgotten.
  ModalDriver& Driver() {
    driver_->ClearBoxes();
    return *driver_;
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // A table in the test folder; returns its path.
  QString Table(const QString& name, const QByteArray& bytes) const {
    const QString path = Path(name);
    // Ends the whole program, since the results mean nothing without the table. QVERIFY cannot
    // stand here: it returns without a value, and this method returns a string.
    if (!WriteFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
    return path;
  }
  // Puts the window in its start-up state for the settings a test changes.
  void Reset() {
    Form1->Seperator->setCurrentIndex(0);
    Form1->other->setText(QStringLiteral(":"));
    // A click and not just a checked state, so that the direction buttons are hidden again as
    // after a user's click.
    Form1->RadioButton2->click();
    Form1->RadioButton4->setChecked(true);
    Form1->empty->setChecked(false);
    Form1->loops->setChecked(true);
    Form1->Ignore->setValue(0);
    Form1->Pre1->clear();
    Form1->Suff1->clear();
    Form1->Pre2->clear();
    Form1->Suff2->clear();
  }
  // Sets the input name by hand and previews it with the given separator item.
  void Preview(const QString& path, int separator) {
    Form1->SourceFileName->setText(path);
    Form1->Seperator->setCurrentIndex(separator);
    // Choosing the item that is already current signals no change, so the preview is asked for
    // outright. Otherwise a second table with the same separator would leave the old preview in
    // place.
    Form1->UpdatePreview();
  }
  // Runs "Create Pajek File" and returns the boxes it showed.
  QStringList Create() {
    ModalDriver& driver = Driver();
    // click() returns when the run is over and its box has been closed, so the list of boxes is
    // complete on the next line.
    Form1->Button1->click();
    return driver.BoxTexts();
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Relative names used by the tests then resolve inside the test folder and not where the
    // program was started.
    QVERIFY(QDir::setCurrent(dir_.path()));
    CreateWindows();
    Form1->show();
    // Later tests measure frames and positions, which need the window to be on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(Form1, testing::kWaitMs));
  }
  void cleanupTestCase() { DestroyWindows(); }
  void init() {
    // The driver has to exist before Reset(): a changed separator previews the file that the
    // previous test named, and if that file is missing, a box opens that somebody must close.
    driver_ = std::make_unique<ModalDriver>();
    Reset();
  }
  void cleanup() { driver_.reset(); }

  void startsInItsInitialState() {
    QVERIFY(Interactive);
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Tabulink: Create Pajek Files from Text Files"));
    QCOMPARE(Form1->size(), QSize(780, 227));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    QVERIFY(!Form3->isVisible());

    QCOMPARE(Items(Form1->Seperator), QStringList({"tab", "comma", "semicolon", "blank", "other"}));
    QVERIFY(Form1->Seperator->isEditable());
    QCOMPARE(Form1->Seperator->currentText(), QStringLiteral("tab"));
    QCOMPARE(Form1->other->text(), QStringLiteral(":"));
    QVERIFY(!Form1->other->isEnabled());
    QVERIFY(Form1->preview->isReadOnly());
    QCOMPARE(Form1->ComboBox1->count(), 0);
    QCOMPARE(Form1->ComboBox2->count(), 0);
    // Before any preview this selector holds just the constant 1; a preview puts "<ignore>" before
    // it and the fields after it.
    QCOMPARE(Items(Form1->ComboBox3), QStringList({"1"}));
    QCOMPARE(Form1->ComboBox3->currentIndex(), 0);
    QCOMPARE(Form1->ComboBox4->count(), 0);
    QCOMPARE(Form1->ComboBox5->count(), 0);
    QCOMPARE(Form1->Ignore->minimum(), 0);
    QCOMPARE(Form1->Ignore->maximum(), 10);
    QCOMPARE(Form1->Ignore->value(), 0);
    QVERIFY(Form1->RadioButton2->isChecked());
    QVERIFY(Form1->RadioButton4->isChecked());
    // The direction buttons are hidden in 2-mode, yet RadioButton4 is already checked, ready for a
    // change to 1-mode.
    QVERIFY(!Form1->RadioButton3->isVisible());
    QVERIFY(!Form1->RadioButton4->isVisible());
    QVERIFY(!Form1->empty->isChecked());
    QVERIFY(Form1->loops->isChecked());
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("Ready"));
    QCOMPARE(Form1->ProgressBar1->value(), 0);
    QCOMPARE(Form1->ProgressBar1->maximum(), 100);

    // The progress bar covers the status bar from 131 pixels to the right edge.
    const QRect status = Form1->StatusBar1->geometry();
    const QRect bar = Form1->ProgressBar1->geometry();
    QCOMPARE(status.left(), 0);
    // right() and bottom() of a QRect name the last pixel inside, one less than the window's width
    // of 780 and height of 227.
    QCOMPARE(status.right(), 779);
    QCOMPARE(status.bottom(), 226);
    QCOMPARE(bar.left(), 131);
    // The bar may end up to two pixels before the status bar's right edge at 779.
    QVERIFY(bar.right() >= 777);
    QVERIFY(status.contains(bar));

    // Every text field, combo box and spin box has the tooltip background; buttons keep theirs.
    const QColor hint = QApplication::palette().color(QPalette::ToolTipBase);
    const QWidget* fields[] = {Form1->SourceFileName, Form1->DestinationFileName,
                               Form1->Seperator,      Form1->other,
                               Form1->preview,        Form1->ComboBox1,
                               Form1->ComboBox2,      Form1->ComboBox3,
                               Form1->ComboBox4,      Form1->ComboBox5,
                               Form1->Pre1,           Form1->Suff1,
                               Form1->Pre2,           Form1->Suff2,
                               Form1->Ignore};
    for (const QWidget* field : fields) {
      QCOMPARE(field->palette().color(QPalette::Base), hint);
    }
    QCOMPARE(Form1->Button1->palette().color(QPalette::Button),
             QApplication::palette().color(QPalette::Button));

    // Every control carries its name; the frames have no title.
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "GroupBox1",
                             "GroupBox2", "GroupBox3", "GroupBox4", "StatusBar1", "ProgressBar1"}) {
      QVERIFY2(Form1->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    }
    QVERIFY(Form1->GroupBox1->title().isEmpty());
    QCOMPARE(Form1->Button1->text(), QStringLiteral("Create Pajek File"));
    QCOMPARE(Form1->Button2->text(), QStringLiteral("Input File"));
    QCOMPARE(Form1->Button3->text(), QStringLiteral("Output File"));
    QCOMPARE(Form1->Button4->text(), QStringLiteral("Exit"));
    QCOMPARE(Form1->Button5->text(), QStringLiteral("Info"));
  }

  void everyCaptionShowsInFull() {
    const QStringList cut = testing::CutCaptions(Form1);
    // The list of cut captions serves as the failure message, so a failing test names the controls
    // concerned.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    QVERIFY(testing::FixedWithoutMaximise(Form1));
  }

  void isCentredOnTheScreen() {
    const QRect screen = Form1->screen()->availableGeometry();
    // Halving an odd difference between screen and window rounds, so one pixel either way is
    // accepted on each axis.
    QVERIFY(qAbs(Form1->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(Form1->frameGeometry().center().y() - screen.center().y()) <= 1);
  }

  void focusMovesInTheGivenOrder() {
    Form1->RadioButton1->click();  // the direction buttons take part only while visible
    const QList<QWidget*> order = {
        Form1->Button1,      Form1->Button2,      Form1->SourceFileName, Form1->DestinationFileName,
        Form1->Button3,      Form1->Button4,      Form1->Button5,        Form1->Ignore,
        Form1->ComboBox1,    Form1->ComboBox2,    Form1->Seperator,      Form1->other,
        Form1->preview,      Form1->RadioButton1, Form1->RadioButton2,   Form1->RadioButton3,
        Form1->RadioButton4, Form1->ComboBox3,    Form1->ComboBox4,      Form1->ComboBox5,
        Form1->Pre1,         Form1->Suff1,        Form1->Pre2,           Form1->Suff2,
        Form1->empty,        Form1->loops};
    QList<QWidget*> chain;
    QWidget* widget = Form1->Button1;
    // Follows the ring of focus from Button1 until it comes back there, keeping the listed
    // controls alone, because the ring also passes containers and inner widgets. The limit on the
    // size ends the walk if the ring should close without meeting Button1 again.
    do {
      if (order.contains(widget)) chain << widget;
      widget = widget->nextInFocusChain();
    } while (widget != Form1->Button1 && chain.size() <= order.size());
    QCOMPARE(chain, order);
  }

  void modeButtonsShowTheDirectionOnlyForOneMode() {
    Form1->RadioButton1->click();
    QVERIFY(Form1->RadioButton3->isVisible());
    QVERIFY(Form1->RadioButton4->isVisible());
    QVERIFY(Form1->RadioButton4->isChecked());
    // A direction chosen in 1-mode has to outlast a visit to 2-mode: the buttons disappear, and
    // RadioButton3 is still the checked one when they return.
    Form1->RadioButton3->click();
    Form1->RadioButton2->click();
    QVERIFY(!Form1->RadioButton3->isVisible());
    QVERIFY(!Form1->RadioButton4->isVisible());
    Form1->RadioButton1->click();
    QVERIFY(Form1->RadioButton3->isVisible());
    QVERIFY(Form1->RadioButton3->isChecked());
  }

  // Four characters go, whatever they are, before ".net" is added: "x.text" loses "text" but keeps
  // its dot and becomes "x..net", and "table" becomes "t.net". Without a folder a shorter name is
  // used up entirely, so "ab" gives ".net".
  void outputNameDropsTheLastFourCharacters_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("txt") << "/d/in/table.txt"
                         << "/d/in/table.net";
    QTest::newRow("csv") << "/d/in/table.csv"
                         << "/d/in/table.net";
    QTest::newRow("longer extension") << "/d/in/x.text"
                                      << "/d/in/x..net";
    QTest::newRow("no extension") << "/d/in/table"
                                  << "/d/in/t.net";
    QTest::newRow("four characters") << "abcd"
                                     << ".net";
    QTest::newRow("shorter") << "ab"
                             << ".net";
    // A file name shorter than four characters keeps its folder.
    QTest::newRow("three in a folder") << "data/abc"
                                       << "data/abc.net";
    QTest::newRow("two in a folder") << "data/ab"
                                     << "data/ab.net";
    QTest::newRow("one in the root") << "/a"
                                     << "/a.net";
    QTest::newRow("four in a folder") << "data/abcd"
                                      << "data/.net";
  }
  void outputNameDropsTheLastFourCharacters() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(TForm1::OutputNameFor(input), output);
  }

  void inputFileChoiceFillsNamesPreviewsAndShowsTheReport() {
    // A name beyond Latin-1: found on disk, and reported as the field shows it.
    const QString table =
        Table(QString::fromUtf8("people-\u0436.txt"), "Name;Town;Year\nAnn;Oslo;1999\n");
    const QString derived = Path(QString::fromUtf8("people-\u0436.net"));
    Form1->Seperator->setCurrentIndex(2);
    Form1->move(40, 30);
    const qsizetype before = ReportLineCount();
    {
      ModalDriver& driver = Driver();
      // The answer is set up before the click, because the click opens the modal dialog and does
      // not return until it is closed.
      driver.ChooseFile(table);
      Form1->Button2->click();
      QCOMPARE(driver.dialogs_seen(), 1);
      QVERIFY(driver.boxes().empty());
    }
    QCOMPARE(Form1->SourceFileName->text(), table);
    QCOMPARE(Form1->DestinationFileName->text(), derived);
    // The preview shows the fields joined by three underscores, which makes the cuts visible.
    QCOMPARE(Form1->preview->text(), QStringLiteral("Name___Town___Year"));
    QVERIFY(Form3->isVisible());
    const QRect outer = Form1->frameGeometry();
    // The Report window touches the lower edge of the frame. The place is computed as top plus
    // height, as bottom() would be one pixel less.
    QCOMPARE(Form3->frameGeometry().topLeft(), QPoint(outer.left(), outer.top() + outer.height()));
    QCOMPARE(ReportLinesSince(before),
             QStringList({"Input file selected: " + table, "Output file selected: " + derived}));

    // After the main window moved, the next choice places the Report window below it again; the
    // dialog starts with the name chosen last, and the lines are appended once more.
    Form1->move(90, 60);
    QString shown_at_start;
    {
      ModalDriver& driver = Driver();
      driver.ChooseFile(table, &shown_at_start);
      Form1->Button2->click();
    }
    QCOMPARE(QFileInfo(shown_at_start).fileName(), QFileInfo(table).fileName());
    const QRect moved = Form1->frameGeometry();
    QCOMPARE(Form3->frameGeometry().topLeft(), QPoint(moved.left(), moved.top() + moved.height()));
    // Two lines for each of the two choices, counted from the same mark.
    QCOMPARE(ReportLinesSince(before).size(), 4);
  }

  void openDialogFiltersTextFiles() {
    QCOMPARE(Form1->OpenDialog1->nameFilters(),
             QStringList({"Textdateien (*.txt)", "All files (*)"}));
    QCOMPARE(Form1->OpenDialog1->selectedNameFilter(), QStringLiteral("Textdateien (*.txt)"));
    // AnyFile lets the user type the name of a file that does not exist;
    // aTypedNameOfAMissingFileIsTakenAndReported needs that.
    QCOMPARE(Form1->OpenDialog1->fileMode(), QFileDialog::AnyFile);
    QVERIFY(Form1->SaveDialog1->nameFilters().size() <= 1);
    // With no default suffix the dialog adds nothing to a name typed without an extension.
    QVERIFY(Form1->SaveDialog1->defaultSuffix().isEmpty());
  }

  // The open dialog lists text files at first; its second filter brings the other tables into view.
  void openDialogListsOtherTablesWithItsSecondFilter() {
    // A folder of its own, since the tables that other tests leave in dir_ would show up in the
    // lists too.
    const QString folder = Path(QStringLiteral("listing"));
    QVERIFY(QDir().mkpath(folder));
    for (const char* name : {"a.txt", "b.csv", "c.tsv"}) {
      Table(QStringLiteral("listing/") + QLatin1String(name), "x;y\n");
    }
    QStringList with_text_filter;
    QStringList with_all_files;
    const auto listed = [](QFileDialog* dialog) {
      // Looks for the list inside Qt's own dialog by its object name. If there is none, the result
      // is empty and the wait below fails instead of following a null pointer.
      const auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
      QStringList names;
      if (view == nullptr) return names;
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
      }
      return names;
    };
    ModalDriver& driver = Driver();
    // Runs while the click on Button2 is still waiting in the dialog. The reject() at its end
    // closes the dialog without a choice and lets the click return.
    driver.OnFileDialog([&](QFileDialog* dialog) {
      dialog->setDirectory(folder);
      QTRY_VERIFY(!listed(dialog).isEmpty());  // the folder is read in the background
      with_text_filter = listed(dialog);
      dialog->selectNameFilter(QStringLiteral("All files (*)"));
      QTRY_COMPARE(listed(dialog).size(), 3);
      with_all_files = listed(dialog);
      // Form1 keeps this dialog for later choices, so the first filter is put back before it
      // closes.
      dialog->selectNameFilter(dialog->nameFilters().front());
      dialog->reject();
    });
    Form1->Button2->click();
    QCOMPARE(driver.dialogs_seen(), 1);
    QCOMPARE(with_text_filter, QStringList({"a.txt"}));
    // Only the set of names matters here, not the order in which the view lists them.
    with_all_files.sort();
    QCOMPARE(with_all_files, QStringList({"a.txt", "b.csv", "c.tsv"}));
  }

  void cancelledDialogsChangeNothing() {
    Form1->SourceFileName->setText(QStringLiteral("kept.txt"));
    Form1->DestinationFileName->setText(QStringLiteral("kept.net"));
    const qsizetype before = ReportLineCount();
    ModalDriver& driver = Driver();
    // One cancellation for each of the two dialogs that the clicks below open.
    driver.CancelFile();
    driver.CancelFile();
    Form1->Button2->click();
    Form1->Button3->click();
    QCOMPARE(driver.dialogs_seen(), 2);
    QCOMPARE(Form1->SourceFileName->text(), QStringLiteral("kept.txt"));
    QCOMPARE(Form1->DestinationFileName->text(), QStringLiteral("kept.net"));
    QCOMPARE(ReportLineCount(), before);
  }

  void aTypedNameOfAMissingFileIsTakenAndReported() {
    // Hidden first, so that the check for its visibility below proves that the choice brought it
    // up, even though the file is missing.
    Form3->hide();
    const QString missing = Path(QStringLiteral("missing.txt"));
    const qsizetype before = ReportLineCount();
    ModalDriver& driver = Driver();
    driver.ChooseFile(missing);
    Form1->Button2->click();
    QCOMPARE(driver.BoxTexts(), QStringList({"Error: The input file does not exist!"}));
    QCOMPARE(driver.boxes().front().title, QStringLiteral("Tabulink"));
    QCOMPARE(driver.boxes().front().icon, QMessageBox::NoIcon);
    QCOMPARE(driver.boxes().front().buttons, 1);
    QVERIFY(
        (driver.boxes().front().centre - driver.boxes().front().screen_centre).manhattanLength() <=
        2);
    QCOMPARE(Form1->SourceFileName->text(), missing);
    QVERIFY(Form3->isVisible());
    // The name is taken and an output name derived from it before the preview complains, so both
    // report lines are there.
    QCOMPARE(ReportLinesSince(before).size(), 2);
  }

  void outputFileChoiceAppendsOneLineAndLeavesTheReportWhereItIs() {
    Form3->hide();
    Form1->DestinationFileName->setText(Path(QStringLiteral("derived.net")));
    const QString chosen = Path(QStringLiteral("chosen"));
    const qsizetype before = ReportLineCount();
    QString shown_at_start = QStringLiteral("unset");
    {
      ModalDriver& driver = Driver();
      driver.ChooseFile(chosen, &shown_at_start);
      Form1->Button3->click();
    }
    // On first use the save dialog does not offer the derived name that stands in the field.
    QVERIFY(!shown_at_start.contains(QStringLiteral("derived")));
    QCOMPARE(Form1->DestinationFileName->text(), chosen);  // no extension added
    QCOMPARE(ReportLinesSince(before), QStringList({"Output file selected: " + chosen}));
    // Choosing an output file leaves a hidden Report window hidden, unlike choosing an input file.
    QVERIFY(!Form3->isVisible());

    {
      ModalDriver& driver = Driver();
      driver.ChooseFile(chosen, &shown_at_start);
      Form1->Button3->click();
    }
    // From the second time on, the dialog starts with the name last chosen in it.
    QCOMPARE(QFileInfo(shown_at_start).fileName(), QStringLiteral("chosen"));
  }

  void previewSplitsTheFirstRow_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("separator");
    QTest::addColumn<QString>("expected_preview");
    QTest::addColumn<QStringList>("fields");
    const QByteArray people = "Name;Town;Year\nAnn;Oslo;1999\n";
    QTest::newRow("semicolon") << people << 2 << "Name___Town___Year"
                               << QStringList({"Name", "Town", "Year"});
    // Item 0 is the tab, which this row does not hold, so the row stays whole as a single field.
    QTest::newRow("tab, no tab in the row")
        << people << 0 << "Name;Town;Year" << QStringList({"Name;Town;Year"});
    QTest::newRow("quotes removed") << QByteArray("\"Name\",\"Town\"\r\nx,y\r\n") << 1
                                    << "Name___Town" << QStringList({"Name", "Town"});
    // An empty first line is still a row: the preview is empty and no box appears, unlike with an
    // empty file.
    QTest::newRow("empty first line") << QByteArray("\nx;y\n") << 2 << "" << QStringList();
    // Six underscores are two joins of three with the empty field between them.
    QTest::newRow("empty middle field")
        << QByteArray("a;;b\n") << 2 << "a______b" << QStringList({"a", "", "b"});
    QTest::newRow("blank") << QByteArray("a b\n") << 3 << "a___b" << QStringList({"a", "b"});
    QTest::newRow("UTF-8 letters")
        << QByteArray("M\xC3\xBCller;\xE5\x8C\x97\xE4\xBA\xAC\n") << 2
        << QString::fromUtf8("M\u00fcller___\u5317\u4eac")
        << QStringList({QString::fromUtf8("M\u00fcller"), QString::fromUtf8("\u5317\u4eac")});
    // Each invalid byte becomes one U+FFFD: the lone FC, the C3 whose second byte is absent, and
    // FF and FE, which therefore give two.
    QTest::newRow("invalid bytes as U+FFFD")
        << QByteArray("Z\xFCrich;\xC3;\xFF\xFE\n") << 2
        << QString::fromUtf8("Z\ufffdrich___\ufffd___\ufffd\ufffd")
        << QStringList({QString::fromUtf8("Z\ufffdrich"), QString::fromUtf8("\ufffd"),
                        QString::fromUtf8("\ufffd\ufffd")});
  }
  void previewSplitsTheFirstRow() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, separator);
    QFETCH(QString, expected_preview);
    QFETCH(QStringList, fields);
    const QString table = Table(QStringLiteral("preview.txt"), bytes);
    Form1->Ignore->setValue(3);  // plays no part in the preview
    ModalDriver& driver = Driver();
    Preview(table, separator);
    QVERIFY(driver.boxes().empty());

    QCOMPARE(Form1->preview->text(), expected_preview);
    const QString ignore = QStringLiteral("<ignore>");
    QCOMPARE(Items(Form1->ComboBox1), fields);
    QCOMPARE(Items(Form1->ComboBox2), fields);
    // Because of the two items before the fields, field n has index n + 1 in ComboBox3, but index
    // n in ComboBox4 and ComboBox5. The other tests choose their columns by these positions.
    QCOMPARE(Items(Form1->ComboBox3), QStringList({ignore, "1"}) + fields);
    QCOMPARE(Items(Form1->ComboBox4), QStringList({ignore}) + fields);
    QCOMPARE(Items(Form1->ComboBox5), QStringList({ignore}) + fields);
    // Field 1 and field 2 are selected where they exist; otherwise no item and an empty text.
    QCOMPARE(TForm1::SelectedIndex(Form1->ComboBox1), fields.size() >= 1 ? 0 : -1);
    // A row with a single field leaves ComboBox2 without a selection, -1, rather than falling back
    // on the first field.
    QCOMPARE(TForm1::SelectedIndex(Form1->ComboBox2), fields.size() >= 2 ? 1 : -1);
    // value() gives an empty string beyond the end of the list, which is just the text expected
    // where no item is selected.
    QCOMPARE(Form1->ComboBox1->currentText(), fields.value(0));
    QCOMPARE(Form1->ComboBox2->currentText(), fields.value(1));
    QCOMPARE(Form1->ComboBox3->currentText(), ignore);
    QCOMPARE(Form1->ComboBox4->currentIndex(), 0);
    QCOMPARE(Form1->ComboBox5->currentIndex(), 0);
  }

  // The window shows the table's bytes decoded as UTF-8 and turns typed texts into UTF-8, while
  // the network gets the table's bytes exactly as they are, invalid ones too.
  void windowTextsAreUtf8AndTheNetworkKeepsTheTableBytes() {
    const QString table = Table(QStringLiteral("utf8.txt"),
                                "M\xC3\xBCller\xC2\xA7Z\xFCrich\xC2\xA7x\n"
                                "M\xC3\xBCller\xC2\xA7m\xC3\x9CLLER\xC2\xA7y\n");
    const QString output = Path(QStringLiteral("utf8.net"));
    Form1->SourceFileName->setText(table);
    {
      Driver();  // typing the separator previews at each keystroke
      Form1->Seperator->setCurrentIndex(4);
      // The separator is one character in the window but two bytes, C2 A7, in the table, so it can
      // only match after the typed text has been turned into UTF-8.
      Form1->other->setText(QString::fromUtf8("\u00a7"));
    }
    QCOMPARE(Form1->preview->text(), QString::fromUtf8("M\u00fcller___Z\ufffdrich___x"));
    QCOMPARE(Form1->ComboBox2->currentText(), QString::fromUtf8("Z\ufffdrich"));
    Form1->RadioButton1->click();
    // The line value is the constant 1, and the third field becomes a label between the two
    // quotation marks, whose bytes C2 BB and C2 AB appear in the network below.
    Form1->ComboBox3->setCurrentIndex(1);
    Form1->ComboBox4->setCurrentIndex(3);
    Form1->Pre1->setText(QString::fromUtf8("\u00bb"));
    Form1->Suff1->setText(QString::fromUtf8("\u00ab"));
    Form1->DestinationFileName->setText(output);
    QCOMPARE(Create(), QStringList({"Finished!"}));
    // Names fold only in a to z: "m\xC3\x9CLLER" is a vertex of its own.
    QCOMPARE(ReadFile(output),
             QByteArray("*Vertices 3\r\n1 \"M\xC3\xBCller\"\r\n2 \"Z\xFCrich\"\r\n"
                        "3 \"m\xC3\x9CLLER\"\r\n*Edges\r\n1 2 1 \xC2\xBBx\xC2\xAB\r\n1 3 1 "
                        "\xC2\xBBy\xC2\xAB\r\n"));

    // A report line and a message box built from a row show its bytes decoded.
    Table(QStringLiteral("utf8.txt"), "M\xC3\xBCller\xC2\xA7M\xC3\xBCller\n");
    // With loops forbidden, the row that names the same vertex twice ends the run, and its text
    // goes into both the box and the report.
    Form1->loops->setChecked(false);
    const qsizetype before = ReportLineCount();
    const QString loop = QString::fromUtf8("a loop! (row number 1: M\u00fcller M\u00fcller)");
    QCOMPARE(Create(), QStringList({"Error: Dataset contains " + loop}));
    QVERIFY(ReportLinesSince(before).contains("Info: Dataset contains " + loop));
  }

  void previewFindsAPathWithBlanksAround() {
    const QString table = Table(QStringLiteral("padded.txt"), "a;b\n");
    ModalDriver& driver = Driver();
    // Two blanks before the path, a blank and a tab after it: the file is found without them.
    Preview(QStringLiteral("  ") + table + QStringLiteral(" \t"), 2);
    QVERIFY(driver.boxes().empty());
    QCOMPARE(Form1->preview->text(), QStringLiteral("a___b"));
  }

  void previewMessagesLeaveTheSelectorsAlone_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero bytes") << "zero.txt"
                                << "Error: The input file is empty!";
    // A byte 26 at the very start ends the data before there is a row, so the file counts as empty
    // although bytes follow.
    QTest::newRow("byte 26 first") << "eof.txt"
                                   << "Error: The input file is empty!";
    QTest::newRow("missing") << "nothing-here.txt"
                             << "Error: The input file does not exist!";
    // The test creates a folder of this name; something that exists but is no file is reported as
    // missing.
    QTest::newRow("directory") << "folder"
                               << "Error: The input file does not exist!";
    QTest::newRow("empty name") << ""
                                << "Error: The input file does not exist!";
  }
  void previewMessagesLeaveTheSelectorsAlone() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    Table(QStringLiteral("zero.txt"), QByteArray());
    // The literal is in two pieces because a hex escape takes in all hex digits that follow it:
    // the "a" would become part of the number.
    Table(QStringLiteral("eof.txt"), QByteArray("\x1A"
                                                "a;b\n"));
    QDir(dir_.path()).mkpath(QStringLiteral("folder"));
    const QString earlier = Table(QStringLiteral("earlier.txt"), "x;y\n");
    // Gives the preview and the selectors a known content, which has to survive the failed preview
    // that follows.
    Preview(earlier, 2);

    ModalDriver& driver = Driver();
    // An empty name is set as it is, since Path() would put the test folder in front of it.
    Form1->SourceFileName->setText(name.isEmpty() ? QString() : Path(name));
    Form1->UpdatePreview();
    QCOMPARE(driver.BoxTexts(), QStringList({message}));
    QCOMPARE(Form1->preview->text(), QStringLiteral("x___y"));
    QCOMPARE(Items(Form1->ComboBox1), QStringList({"x", "y"}));
    QCOMPARE(Form1->ComboBox2->currentText(), QStringLiteral("y"));
  }

  void separatorChangesFollowThePreview() {
    const QString table = Table(QStringLiteral("colon.txt"), "a:b\n");
    Preview(table, 0);
    QCOMPARE(Form1->preview->text(), QStringLiteral("a:b"));
    ModalDriver& driver = Driver();
    // Choosing "other" previews at once with the ":" that Reset() left in the field.
    Form1->Seperator->setCurrentIndex(4);
    QVERIFY(Form1->other->isEnabled());
    QCOMPARE(Form1->preview->text(), QStringLiteral("a___b"));
    // Deleting the ":" leaves an empty separator: the whole row is one field.
    QTest::keyClick(Form1->other, Qt::Key_End);
    QTest::keyClick(Form1->other, Qt::Key_Backspace);
    QCOMPARE(Form1->preview->text(), QStringLiteral("a:b"));
    // Blanks around a typed separator do not count: " : " still cuts "a:b" at the colon, while the
    // field itself keeps the blanks, as checked further down.
    QTest::keyClicks(Form1->other, QStringLiteral(" : "));
    QCOMPARE(Form1->preview->text(), QStringLiteral("a___b"));
    // Any other item disables the field and keeps its text.
    Form1->Seperator->setCurrentIndex(1);
    QVERIFY(!Form1->other->isEnabled());
    QCOMPARE(Form1->other->text(), QStringLiteral(" : "));
    QCOMPARE(Form1->preview->text(), QStringLiteral("a:b"));
    // A typed item name selects that item, keystroke by keystroke.
    Form1->Seperator->lineEdit()->selectAll();
    QTest::keyClicks(Form1->Seperator, QStringLiteral("other"));
    QCOMPARE(Form1->Seperator->currentText(), QStringLiteral("other"));
    QCOMPARE(Form1->preview->text(), QStringLiteral("a___b"));
    Form1->Seperator->lineEdit()->selectAll();
    QTest::keyClicks(Form1->Seperator, QStringLiteral("Other"));
    // Names are exact: "Other" names no item, which means a tab.
    QCOMPARE(Form1->Seperator->currentText(), QStringLiteral("Other"));
    QVERIFY(!Form1->other->isEnabled());
    QCOMPARE(Form1->preview->text(), QStringLiteral("a:b"));
    QVERIFY(driver.boxes().empty());
  }

  void everySeparatorChangeWithoutAFileBringsTheMessage() {
    Form1->SourceFileName->setText(Path(QStringLiteral("not-there.txt")));
    ModalDriver& driver = Driver();
    Form1->Seperator->setCurrentIndex(1);
    Form1->Seperator->setCurrentIndex(4);
    QTest::keyClicks(Form1->other, QStringLiteral("ab"));
    // Four boxes for four previews: one for each of the two items chosen and one for each of the
    // two letters typed.
    QCOMPARE(driver.BoxTexts(), QStringList(4, "Error: The input file does not exist!"));
  }

  void aRunReportsEachStepAndWritesTheNetwork() {
    const QString table = Table(QStringLiteral("run.txt"), "Ann;Oslo;5\nBob;Rome;2\nAnn;Rome;7\n");
    Preview(table, 2);
    Form1->ComboBox3->setCurrentIndex(4);  // field 3
    Form1->DestinationFileName->setText(Path(QStringLiteral("run.net")));
    QString status_at_box;
    int progress_at_box = -1;
    const qsizetype before = ReportLineCount();
    {
      ModalDriver& driver = Driver();
      // Looks at the window while the box is still open. At that moment a finished run already
      // shows "Ready" with a full bar; the bar goes back to 0 after the box is closed.
      driver.OnBox([&](const ModalDriver::Box&) {
        status_at_box = Form1->StatusBar1->currentMessage();
        progress_at_box = Form1->ProgressBar1->value();
      });
      Form1->Button1->click();
      QCOMPARE(driver.BoxTexts(), QStringList({"Finished!"}));
    }
    // A run starts with a line holding one blank, which sets it apart from earlier runs in the
    // report.
    QCOMPARE(ReportLinesSince(before),
             QStringList({" ", "Creating 2-mode network...", "3 lines in the text file",
                          "4 vertices created. 1st mode: 2, 2nd mode: 2", "Finished."}));
    QCOMPARE(status_at_box, QStringLiteral("Ready"));
    QCOMPARE(progress_at_box, 100);
    QCOMPARE(Form1->ProgressBar1->value(), 0);
    QCOMPARE(ReadFile(Path(QStringLiteral("run.net"))),
             QByteArray("*Vertices 4 2\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n3 \"Oslo\"\r\n4 \"Rome\"\r\n"
                        "*Edges\r\n1 3 5\r\n2 4 2\r\n1 4 7\r\n"));
  }

  void lineInformationAndDirectionComeFromTheControls() {
    const QString table = Table(QStringLiteral("info.txt"), "a;b;x;y\nb;c;;z\n");
    Preview(table, 2);
    Form1->RadioButton1->click();
    Form1->RadioButton3->click();          // directed
    Form1->ComboBox3->setCurrentIndex(1);  // the constant 1
    Form1->ComboBox4->setCurrentIndex(3);  // field 3
    Form1->Pre1->setText(QStringLiteral("["));
    Form1->Suff1->setText(QStringLiteral("]"));
    Form1->ComboBox5->setCurrentIndex(4);  // field 4
    Form1->Pre2->setText(QStringLiteral("w:"));
    Form1->DestinationFileName->setText(Path(QStringLiteral("info.net")));
    QCOMPARE(Create(), QStringList({"Finished!"}));
    // The empty third field of the second row still gets its brackets, "[]". The second label has
    // a prefix alone, since Suff2 is empty.
    QCOMPARE(ReadFile(Path(QStringLiteral("info.net"))),
             QByteArray("*Vertices 3\r\n1 \"a\"\r\n2 \"b\"\r\n3 \"c\"\r\n"
                        "*Arcs\r\n1 2 1 [x] w:y\r\n2 3 1 [] w:z\r\n"));

    // 2-mode reads the hidden direction buttons as they were left.
    Form1->RadioButton2->click();
    Form1->ComboBox3->setCurrentIndex(0);
    Form1->ComboBox4->setCurrentIndex(0);
    Form1->ComboBox5->setCurrentIndex(0);
    // Skipping the first row leaves "b;c;;z": two vertices, one of them in the first mode, and a
    // single line without value or labels, as the three selectors stand on "<ignore>".
    Form1->Ignore->setValue(1);
    QCOMPARE(Create(), QStringList({"Finished!"}));
    QCOMPARE(ReadFile(Path(QStringLiteral("info.net"))),
             QByteArray("*Vertices 2 1\r\n1 \"b\"\r\n2 \"c\"\r\n*Arcs\r\n1 2\r\n"));
  }

  void progressFollowsRowsThenLines() {
    // Four rows, two of them blank; two vertices and two edges make four lines to copy.
    const QString table = Table(QStringLiteral("progress.txt"), "a;b\na;b\n\n \t\n");
    Preview(table, 2);
    Form1->RadioButton1->click();
    Form1->DestinationFileName->setText(Path(QStringLiteral("progress.net")));
    // A QProgressBar signals a change of its value, not a repeated setting of the same one, so
    // each entry is a visible step.
    QSignalSpy spy(Form1->ProgressBar1, &QProgressBar::valueChanged);
    QCOMPARE(Create(), QStringList({"Finished!"}));
    QList<int> values;
    for (const QList<QVariant>& call : spy) values << call.front().toInt();
    // Rows fill the first half of the bar and copied lines the second, 12.5 for each. Halves go to
    // the even neighbour: 12.5 to 12, 37.5 to 38, 62.5 to 62 and 87.5 to 88. The 0 at the end is
    // the bar's return after the box.
    QCOMPARE(values, QList<int>({12, 25, 38, 50, 62, 75, 88, 100, 0}));

    // Two of the four lines ignored: the row pass stops at 25.
    Form1->Ignore->setValue(2);
    spy.clear();
    QCOMPARE(Create(), QStringList({"Finished!"}));
    values.clear();
    for (const QList<QVariant>& call : spy) values << call.front().toInt();
    // Only the values of the row pass are compared; those after them come from copying the lines.
    QCOMPARE(values.mid(0, 2), QList<int>({12, 25}));
  }

  void emptyCellsAndLoopsEndTheRunWhenNotAllowed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("empty_allowed");
    QTest::addColumn<bool>("loops_allowed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");
    // The blank second row is no empty cell but does count, so the fault is in row 3. The two
    // blanks before "Rome" are the one after the colon and the one between the empty first name
    // and the second.
    QTest::newRow("empty cell")
        << QByteArray("Ann;Oslo\n\n;Rome\n") << false << true
        << QStringList({"Info: Dataset contains an empty cell! (row number 3:  Rome)"})
        << "Error: Dataset contains an empty cell! (row number 3:  Rome)";
    QTest::newRow("loop") << QByteArray("Ann;Oslo\nBob;Bob\n") << false << false
                          << QStringList({"Info: Dataset contains a loop! (row number 2: Bob Bob)"})
                          << "Error: Dataset contains a loop! (row number 2: Bob Bob)";
    // Both cells of the row are replaced by the same ***UNKNOWN***, which turns the row into a
    // loop. The allowed empty cell is just noted in the report, and the loop is what ends the run.
    QTest::newRow("replaced empty cells make a loop")
        << QByteArray(";\n") << true << false
        << QStringList({"Info: Dataset contains an empty cell! (row number 1:  )",
                        "Info: Dataset contains a loop! (row number 1: ***UNKNOWN*** "
                        "***UNKNOWN***)"})
        << "Error: Dataset contains a loop! (row number 1: ***UNKNOWN*** ***UNKNOWN***)";
  }
  void emptyCellsAndLoopsEndTheRunWhenNotAllowed() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, empty_allowed);
    QFETCH(bool, loops_allowed);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    const QString table = Table(QStringLiteral("abort.txt"), bytes);
    const QString output = Path(QStringLiteral("abort.net"));
    // A network left by an earlier row of test data would spoil the check at the end that none was
    // written.
    QFile::remove(output);
    Preview(table, 2);
    Form1->ComboBox2->setCurrentIndex(1);
    Form1->RadioButton1->click();
    Form1->empty->setChecked(empty_allowed);
    Form1->loops->setChecked(loops_allowed);
    Form1->DestinationFileName->setText(output);
    int progress_at_box = -1;
    QString status_at_box;
    const qsizetype before = ReportLineCount();
    {
      ModalDriver& driver = Driver();
      driver.OnBox([&](const ModalDriver::Box&) {
        progress_at_box = Form1->ProgressBar1->value();
        status_at_box = Form1->StatusBar1->currentMessage();
      });
      Form1->Button1->click();
      QCOMPARE(driver.BoxTexts(), QStringList({error}));
    }
    const QStringList report = ReportLinesSince(before);
    // The three lines skipped are the blank one, the one naming the mode and the count of lines in
    // the file.
    QCOMPARE(report.mid(3), lines + QStringList({"-> No .net file created!"}));
    // Everything before the box has been shown when it opens, and the run waits for the answer
    // before it goes on to the status "Ready".
    QCOMPARE(progress_at_box, 100);
    QCOMPARE(status_at_box, QStringLiteral("Create network ..."));
    // After an aborted run the bar stays full, while a finished run sets it back to 0.
    QCOMPARE(Form1->ProgressBar1->value(), 100);
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("Ready"));
    QVERIFY(!QFile::exists(output));
  }

  void aRunLeavesTheWindowThreadFreeAndTheUserInputAlone() {
    const QString table = Table(QStringLiteral("held.txt"), "a;b\n;Rome\nc;d\n");
    const QString output = Path(QStringLiteral("held.net"));
    Preview(table, 2);
    Form1->DestinationFileName->setText(output);
    const qsizetype before = ReportLineCount();
    // Stops the run at this status until Release() is called, which gives the test a fixed moment
    // at which to look at the window.
    testing::RunHold hold("Create network ...");
    // Set by the last statement of the lambda. A failed check in there returns from the lambda
    // alone, so this flag tells whether it got to its end.
    bool looked = false;
    // Runs in the window thread while the run waits at the hold.
    QTimer::singleShot(0, this, [&] {
      // Lets the run go on however the lambda is left. A failed check returns early, and without
      // the release the click on Button1 would wait for the held run forever.
      struct Release {
        testing::RunHold& hold;
        ~Release() { hold.Release(); }
      } release{hold};
      // The QTRY macros process events while they wait, so the window can go on showing what the
      // run reports.
      QTRY_VERIFY_WITH_TIMEOUT(hold.held(), 60000);
      QTRY_COMPARE_WITH_TIMEOUT(ReportLinesSince(before),
                                QStringList({" ", "Creating 2-mode network...",
                                             "3 lines in the text file"}),
                                60000);
      QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("Create network ..."));
      // The user's clicks and keys do nothing until the run returns.
      QTest::mouseClick(Form1->Button1, Qt::LeftButton);
      QTest::keyClicks(Form1->SourceFileName, QStringLiteral("typed"));
      QTest::mouseClick(Form1->empty, Qt::LeftButton);
      // Delivers anything that the clicks and keys may have queued, so that the checks below do
      // not pass merely because an effect is still on its way.
      QCoreApplication::processEvents();
      QCOMPARE(Form1->SourceFileName->text(), table);
      QVERIFY(!Form1->empty->isChecked());
      QCOMPARE(ReportLinesSince(before).size(), 3);
      looked = true;
    });
    QStringList report_at_box;
    QString status_at_box;
    {
      ModalDriver& driver = Driver();
      driver.OnBox([&](const ModalDriver::Box&) {
        // Taken while the box is open: the lines sent just before it must already be in the
        // report, not arrive after the answer.
        report_at_box = ReportLinesSince(before);
        status_at_box = Form1->StatusBar1->currentMessage();
      });
      Form1->Button1->click();
      QVERIFY(looked);
      QCOMPARE(driver.BoxTexts(),
               QStringList({"Error: Dataset contains an empty cell! (row number 2:  Rome)"}));
    }
    QCOMPARE(report_at_box.mid(3),
             QStringList({"Info: Dataset contains an empty cell! (row number 2:  Rome)",
                          "-> No .net file created!"}));
    QCOMPARE(status_at_box, QStringLiteral("Create network ..."));
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("Ready"));
    // One run only: the click during the run started none.
    QCOMPARE(ReportLinesSince(before).size(), 5);
    QVERIFY(!QFile::exists(output));
  }

  void aRunWithWarningsListsThemAndSaysSoInItsBox() {
    // Comma-separated, with a header: a quoted name holding the separator, and weights that are
    // no numbers; the network is written all the same, byte for byte as before.
    const QString table = Table(QStringLiteral("warnings.csv"),
                                "author,coauthor,weight\n\"Lee, Ann\",Bob,1\nCy,Dan,N/A\n"
                                "Eve,Fay,2\nGil,Hal,n.a.\n");
    const QString output = Path(QStringLiteral("warnings.net"));
    Preview(table, 1);
    Form1->ComboBox3->setCurrentIndex(4);  // the third field, "weight"
    // Skips the header, whose "weight" would otherwise be read as a line value.
    Form1->Ignore->setValue(1);
    Form1->RadioButton1->click();
    Form1->DestinationFileName->setText(output);
    const qsizetype before = ReportLineCount();
    // One warning for the separator inside quotes and three for line values; the two hint lines in
    // the report are not counted.
    QCOMPARE(Create(), QStringList({"Finished with 4 warnings!"}));
    const QStringList report = ReportLinesSince(before);
    const qsizetype finished = report.indexOf(QStringLiteral("Finished."));
    // indexOf() gives -1 for a line that is absent, and mid(0) below would then compare the whole
    // report.
    QVERIFY(finished > 0);
    // Rows are numbered from the first one after the ignored header. Row 1 is cut inside its
    // quotes into Lee, Ann, Bob and 1, so its third field is "Bob" and it appears under both kinds
    // of warning.
    QCOMPARE(report.mid(finished + 1),
             QStringList({"Warning: Separator inside quotes! (row number 1: \"Lee, Ann\")",
                          FromBytes(messages::kQuotedSeparatorHint),
                          "Warning: Line value is not a number! (row number 1: Bob)",
                          "Warning: Line value is not a number! (row number 2: N/A)",
                          "Warning: Line value is not a number! (row number 4: n.a.)",
                          FromBytes(messages::kValueNotANumberHint), "4 warnings."}));
    // The cut name keeps the blank before "Ann", and line values are written as they were read,
    // N/A and n.a. included.
    QCOMPARE(ReadFile(output),
             QByteArray("*Vertices 8\r\n1 \"Lee\"\r\n2 \" Ann\"\r\n3 \"Cy\"\r\n4 \"Dan\"\r\n"
                        "5 \"Eve\"\r\n6 \"Fay\"\r\n7 \"Gil\"\r\n8 \"Hal\"\r\n*Edges\r\n"
                        "1 2 Bob\r\n3 4 N/A\r\n5 6 2\r\n7 8 n.a.\r\n"));
    QCOMPARE(Form1->ProgressBar1->value(), 0);
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("Ready"));
  }

  void failedChecksAreReported_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("other_separator");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing input") << "missing.txt"
                                   << "out.net" << false << "Error: Input file does not exist!";
    // A name made of blanks alone counts as no name.
    QTest::newRow("blank output name") << "checks.txt"
                                       << " \t" << false << "Error: No output file selected!";
    QTest::newRow("blank other separator") << "checks.txt"
                                           << "out.net" << true << "Error: No seperator selected!";
  }
  void failedChecksAreReported() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(bool, other_separator);
    QFETCH(QString, message);
    Table(QStringLiteral("checks.txt"), "a;b\n");
    {
      Driver();  // the preview's message while the input is missing
      if (other_separator) Form1->Seperator->setCurrentIndex(4);
      Form1->other->setText(other_separator ? QStringLiteral("  ") : QStringLiteral(":"));
    }
    Form1->SourceFileName->setText(Path(input));
    Form1->DestinationFileName->setText(output);
    // A value set by hand, which shows afterwards that a failed check does not touch the bar.
    Form1->ProgressBar1->setValue(7);
    const qsizetype before = ReportLineCount();
    QCOMPARE(Create(), QStringList({message}));
    QCOMPARE(ReportLinesSince(before), QStringList({" ", "Creating 2-mode network...", message}));
    // The status stays at the step that failed; "Ready" is not reached when a check ends the run.
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("Analyse file ..."));
    QCOMPARE(Form1->ProgressBar1->value(), 7);
    Form1->ProgressBar1->setValue(0);
  }

  void aRunLogsIntoTheHiddenReport() {
    Form3->hide();
    const QString table = Table(QStringLiteral("hidden.txt"), "a;b\n");
    Preview(table, 2);
    Form3->hide();
    // The output is named by hand because Preview() sets the input name alone; the derived name
    // comes with a choice in the dialog.
    Form1->DestinationFileName->setText(Path(QStringLiteral("hidden.net")));
    const qsizetype before = ReportLineCount();
    QCOMPARE(Create(), QStringList({"Finished!"}));
    // The lines go into the report without bringing its window up.
    QVERIFY(!Form3->isVisible());
    QVERIFY(ReportLinesSince(before).contains(QStringLiteral("Finished.")));
  }

  void anInputErrorIsShownAndTheWindowGoesOn() {
    // Reading this file fails with an I/O error although it exists.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    if (!QFile::exists(unreadable)) QSKIP("needs Linux's /proc");
    const QString output = Path(QStringLiteral("kept.net"));
    QVERIFY(WriteFile(output, "old network\r\n"));

    // The preview: the error box, nothing else changes; the Report window is not shown.
    const QString table = Table(QStringLiteral("good.txt"), "a;b\n");
    // A good preview first, so that there is a content which the failed one has to leave alone.
    Preview(table, 2);
    Form3->hide();
    const qsizetype before = ReportLineCount();
    {
      ModalDriver& driver = Driver();
      driver.ChooseFile(unreadable);
      Form1->Button2->click();
      QCOMPARE(driver.boxes().size(), size_t{1});
      QCOMPARE(driver.boxes().front().icon, QMessageBox::Critical);
      QCOMPARE(driver.boxes().front().title, QStringLiteral("Tabulink"));
      // Error 5 is EIO on Linux: the file opens, but nothing is mapped at address 0, so the first
      // read fails.
      QVERIFY2(driver.boxes().front().text.startsWith(QStringLiteral("I/O error 5")),
               qPrintable(driver.boxes().front().text));
    }
    QCOMPARE(Form1->preview->text(), QStringLiteral("a___b"));
    QVERIFY(!Form3->isVisible());
    // A missing file is still taken and reported with two lines; a read error adds none.
    QCOMPARE(ReportLineCount(), before);

    // The run: the error box, and the existing output stays as it was.
    Form1->DestinationFileName->setText(output);
    {
      ModalDriver& driver = Driver();
      // The field still names the unreadable file chosen above, so this run fails while reading,
      // before the existing network is replaced.
      Form1->Button1->click();
      QCOMPARE(driver.boxes().size(), size_t{1});
      QCOMPARE(driver.boxes().front().icon, QMessageBox::Critical);
    }
    QCOMPARE(ReadFile(output), QByteArray("old network\r\n"));

    // Afterwards the window works as before.
    Form1->SourceFileName->setText(table);
    QCOMPARE(Create(), QStringList({"Finished!"}));
    QCOMPARE(ReadFile(output).left(11), QByteArray("*Vertices 2"));
  }

  // Ending the program: "Exit", or closing the main window, ends the event loop. A guard ends a
  // loop that would otherwise go on, and marks the test failed.
  void exitAndClosingEndTheEventLoop_data() {
    QTest::addColumn<bool>("by_exit");
    QTest::newRow("Exit") << true;
    QTest::newRow("closing the main window") << false;
  }
  void exitAndClosingEndTheEventLoop() {
    QFETCH(bool, by_exit);
    Form3->show();  // another window still open does not keep the program going
    bool guard_fired = false;
    QTimer guard;
    guard.setSingleShot(true);
    // Without this timer a loop that does not end would hang the whole test program; quitting here
    // lets the check of guard_fired fail instead.
    connect(&guard, &QTimer::timeout, qApp, [&guard_fired] {
      guard_fired = true;
      QCoreApplication::quit();
    });
    guard.start(testing::kWaitMs);
    // Queued and not called directly, because quitting has an effect only on a running loop: the
    // timer fires once exec() has started.
    QTimer::singleShot(0, Form1, [by_exit] {
      if (by_exit) {
        Form1->Button4->click();
      } else {
        Form1->close();
      }
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!guard_fired);
    // Brings the window back for the tests that follow, as closing has hidden it.
    Form1->show();
    Form3->hide();
  }

  // Only the last character decides: a letter or a digit gets a full stop, while punctuation and
  // even a blank leave the text as it is, so "Odd " stays without one.
  void errorBoxAddsAFullStopAfterALetterOrDigit_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digit") << "I/O error 32"
                           << "I/O error 32.";
    QTest::newRow("letter") << "Out of memory"
                            << "Out of memory.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("parenthesis") << "File not found (x)"
                                 << "File not found (x)";
    QTest::newRow("exclamation mark") << "Stop!"
                                      << "Stop!";
    QTest::newRow("blank") << "Odd "
                           << "Odd ";
  }
  void errorBoxAddsAFullStopAfterALetterOrDigit() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    ModalDriver& driver = Driver();
    // Returns when the driver has closed the box, so the box can be examined straight after.
    WindowFeedback().ErrorBox(ToBytes(message));
    QCOMPARE(driver.boxes().size(), size_t{1});
    QCOMPARE(driver.boxes().front().text, shown);
    QCOMPARE(driver.boxes().front().title, QStringLiteral("Tabulink"));
    QCOMPARE(driver.boxes().front().icon, QMessageBox::Critical);
  }

  void anIgnoreTextThatIsNoNumberReadsAsZero() {
    const QString table = Table(QStringLiteral("ignore.txt"), "h;x\na;b\n");
    Preview(table, 2);
    Form1->Ignore->setValue(1);
    Form1->Ignore->setFocus();
    // Selecting all and deleting leaves the spin box empty, a state that setValue() cannot
    // produce.
    QTest::keyClick(Form1->Ignore, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form1->Ignore, Qt::Key_Backspace);
    QVERIFY(Form1->Ignore->text().isEmpty());
    Form1->DestinationFileName->setText(Path(QStringLiteral("ignore.net")));
    QCOMPARE(Create(), QStringList({"Finished!"}));
    // With the empty text read as 0 both rows count: h and a in the first mode, x and b in the
    // second. Had the earlier 1 stayed in force, the header would say "2 1".
    QCOMPARE(ReadFile(Path(QStringLiteral("ignore.net"))).left(15),
             QByteArray("*Vertices 4 2\r\n"));
  }

  void anOutputErrorLeavesTheWindowUsable() {
    const QString table = Table(QStringLiteral("out-error.txt"), "a;b\n");
    Preview(table, 2);
    // The folder's name is shown as the file system spells it.
    const QString folder = QString::fromUtf8("no-such-f\u00f6lder-\u0436");
    Form1->DestinationFileName->setText(Path(folder + QStringLiteral("/x.net")));
    ModalDriver& driver = Driver();
    Form1->Button1->click();
    QCOMPARE(driver.boxes().size(), size_t{1});
    QCOMPARE(driver.boxes().front().icon, QMessageBox::Critical);
    // The text ends with a parenthesis, so the box adds no full stop to it.
    QCOMPARE(driver.boxes().front().text,
             "File not found (" + Path(folder + QStringLiteral("/x.net")) + ")");
    // The status keeps the name of the step that failed.
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("Save file ..."));
    // The same error a second time, and then a good run, show that the failed run has left nothing
    // behind that blocks the next one.
    QCOMPARE(Create(), QStringList({"File not found (" + Path(folder + "/x.net") + ")"}));
    Form1->DestinationFileName->setText(Path(QStringLiteral("after-error.net")));
    QCOMPARE(Create(), QStringList({"Finished!"}));
  }
};

}  // namespace tabulink

QTEST_MAIN(tabulink::MainWindowTest)
#include "main_window_test.moc"
