// SPDX-License-Identifier: MIT
// Saves PNG pictures of the windows into the folder given as the first argument: the main window
// fresh, after the preview of the sample table, during a run and after the preview of a table with
// UTF-8 names as a 1-mode network, the Report window after a run and after a run with warnings, the
// box of that run, the Info window.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "tests/ui/modal_driver.h"
#include "tests/ui/run_hold.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/create.h"
#include "ui/window_mode.h"

namespace {

bool Save(QWidget* window, const QDir& folder, const QString& name) {
  QApplication::processEvents();
  const QString path = folder.filePath(name);
  if (!window->grab().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: tabulink_screenshots OUTPUT_FOLDER SAMPLE_TABLE\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const QString sample = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir work;
  if (!work.isValid() || !QDir::setCurrent(work.path())) return 1;

  using namespace tabulink;
  CreateWindows();
  Form1->show();
  bool ok = Save(Form1, folder, QStringLiteral("main-window.png"));

  testing::ModalDriver driver;
  driver.ChooseFile(sample);
  Form1->Button2->click();
  Form1->Seperator->setCurrentIndex(1);
  ok = Save(Form1, folder, QStringLiteral("main-window-preview.png")) && ok;

  Form1->DestinationFileName->setText(work.filePath(QStringLiteral("sample.net")));
  Form1->ComboBox3->setCurrentIndex(4);
  Form1->Ignore->setValue(1);  // the header
  Form1->Button1->click();
  ok = Save(Form3, folder, QStringLiteral("report-window.png")) && ok;

  // A run in progress: held once the rows are read, while the network file is written.
  {
    testing::RunHold hold("Save file ...");
    QTimer::singleShot(0, [&] {
      while (!hold.held()) {
        QApplication::processEvents();
        QThread::msleep(1);
      }
      // The window thread shows what the run handed it before the hold.
      for (int i = 0; i < 20; ++i) QApplication::processEvents();
      ok = Save(Form1, folder, QStringLiteral("main-window-running.png")) && ok;
      hold.Release();
    });
    Form1->Button1->click();
  }

  // A run with warnings: a quoted name that holds the separator, and line values that are no
  // numbers. The box and the Report window after it.
  const QString messy = work.filePath(QStringLiteral("messy.csv"));
  QFile messy_table(messy);
  if (!messy_table.open(QIODevice::WriteOnly) ||
      messy_table.write("author,coauthor,papers\n\"Lee, Ann\",Bob,1\nCy,Dan,N/A\nEve,Fay,0.5\n"
                        "Gil,Hal,n.a.\n") < 0) {
    return 1;
  }
  messy_table.close();
  Form1->SourceFileName->setText(messy);
  Form1->UpdatePreview();
  Form1->ComboBox3->setCurrentIndex(4);
  Form1->DestinationFileName->setText(work.filePath(QStringLiteral("messy.net")));
  driver.OnBox([&](const testing::ModalDriver::Box&) {
    if (QWidget* box = QApplication::activeModalWidget()) {
      ok = Save(box, folder, QStringLiteral("warnings-box.png")) && ok;
    }
  });
  Form1->Button1->click();
  driver.OnBox(nullptr);
  ok = Save(Form3, folder, QStringLiteral("report-window-warnings.png")) && ok;
  Form1->Ignore->setValue(0);

  // A table with UTF-8 names, as a 1-mode network, so that the direction buttons show too.
  const QString names = work.filePath(QStringLiteral("names.csv"));
  QFile table(names);
  if (!table.open(QIODevice::WriteOnly) ||
      table.write("M\xC3\xBCller,\xC3\x85se "
                  "\xC3\x98stby,Bj\xC3\xB6rk,\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0\n") < 0) {
    return 1;
  }
  table.close();
  Form1->SourceFileName->setText(names);
  Form1->UpdatePreview();
  Form1->RadioButton1->click();
  ok = Save(Form1, folder, QStringLiteral("main-window-one-mode.png")) && ok;

  // The link as an installed program shows it, not the build folder's address.
  Form2->Label3->setText(UserGuideAddressBeside(QStringLiteral("/usr/bin")));
  Form2->Label3->adjustSize();
  Form1->Button5->click();
  ok = Save(Form2, folder, QStringLiteral("info-window.png")) && ok;
  DestroyWindows();
  return ok ? 0 : 1;
}
