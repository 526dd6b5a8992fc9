// SPDX-License-Identifier: MIT
// Saves PNG pictures of the windows into the folder given as the first argument: the main window
// fresh, after the preview of the sample table and after the preview of a table with UTF-8 names as
// a 1-mode network, the Report window after a run, the Info window.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

#include "tests/ui/modal_driver.h"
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
  Form1->Button1->click();
  ok = Save(Form3, folder, QStringLiteral("report-window.png")) && ok;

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
