// SPDX-License-Identifier: MIT
// The Info window on the offscreen platform.
#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include "tests/ui/window_test_support.h"
#include "ui/Unit2.h"
#include "ui/create.h"
#include "ui/window_mode.h"

namespace tabulink {

// Receives the addresses that the window asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public Q_SLOTS:
  // Called by its name through setUrlHandler, so it has to stay a slot that takes one QUrl.
  void Open(const QUrl& url) { opened << url; }
};

// Works on one Form1 and Form2 for all tests. Qt Test runs the slots in the order declared, and
// isLaidOutAsGiven has to come before infoShowsOneWindowAndClosingOnlyHidesIt, which leaves
// "typed" in Memo2. Tests that open Form2 hide it again at their end.
class InfoWindowTest : public QObject {
  Q_OBJECT

 private:
  UrlCatcher catcher_;

  // Returns the visible top-level window with this title, but null when there are several as well
  // as when there is none. A comparison with Form2 thus also proves that no second window was
  // opened.
  static QWidget* Visible(const QString& title) {
    int count = 0;
    QWidget* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && window->windowTitle() == title) {
        ++count;
        found = window;
      }
    }
    return count == 1 ? found : nullptr;
  }

 private Q_SLOTS:
  void initTestCase() {
    CreateWindows();
    Form1->show();
    // Sends the addresses of these three schemes to catcher_, so that a click on the link starts
    // no browser and the test can see what would have been opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher_, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher_, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher_, "Open");
  }
  void cleanupTestCase() {
    // The handlers belong to the whole process and point at a member of this object, so they are
    // taken out before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    DestroyWindows();
  }
  void init() { catcher_.opened.clear(); }

  void isLaidOutAsGiven() {
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Info"));
    QCOMPARE(Form2->size(), QSize(421, 102));
    QCOMPARE(Form2->minimumSize(), Form2->maximumSize());
    QCOMPARE(Form2->palette().color(QPalette::Window), QColor(Qt::white));

    // Created in painting order.
    QList<QObject*> order;
    for (QObject* child : Form2->children()) {
      // Children without an object name are skipped; only the named controls have to come in this
      // order. Later siblings are painted over earlier ones, which puts Label1 and Label2 on top
      // of Shape1.
      if (!child->objectName().isEmpty()) order << child;
    }
    QCOMPARE(order, QList<QObject*>({Form2->Image1, Form2->Shape1, Form2->Label1, Form2->Label2,
                                     Form2->Label3, Form2->Memo2}));

    const QColor green(0, 102, 0);
    QCOMPARE(Form2->Image1->geometry(), QRect(0, 48, 121, 49));
    QCOMPARE(Form2->Image1->alignment(), Qt::AlignCenter);
    QCOMPARE(Form2->Shape1->geometry(), QRect(0, 0, 425, 40));
    const QImage banner = Form2->grab().toImage();
    QCOMPARE(banner.pixelColor(2, 38), green);
    // Shape1 is 425 pixels wide in a window of 421, so the green has to reach the window's last
    // column, 420.
    QCOMPARE(banner.pixelColor(420, 2), green);

    QCOMPARE(Form2->Label1->text(), QStringLiteral("Tabulink"));
    QCOMPARE(Form2->Label1->pos(), QPoint(6, 4));
    QCOMPARE(Form2->Label1->font().pixelSize(), 29);
    QVERIFY(Form2->Label1->font().bold());
    QCOMPARE(Form2->Label2->text(), QStringLiteral("Version: February 2009"));
    QCOMPARE(Form2->Label2->pos(), QPoint(291, 21));
    QCOMPARE(Form2->Label2->font().pixelSize(), 11);
    for (const QLabel* label : {Form2->Label1, Form2->Label2}) {
      QCOMPARE(label->palette().color(QPalette::Window), green);
      QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
      // A label paints its own Window colour only with this flag set; the palette alone would not
      // show.
      QVERIFY(label->autoFillBackground());
      QCOMPARE(label->size(), label->sizeHint());
    }

    QCOMPARE(Form2->Label3->text(), UserGuideAddress());
    QVERIFY(!UserGuideAddress().isEmpty());
    QCOMPARE(Form2->Label3->pos(), QPoint(128, 80));
    QVERIFY(Form2->Label3->font().underline());
    QCOMPARE(Form2->Label3->font().pixelSize(), 11);
    QCOMPARE(Form2->Label3->palette().color(QPalette::WindowText), green);
    QCOMPARE(Form2->Label3->cursor().shape(), Qt::PointingHandCursor);

    QCOMPARE(Form2->Memo2->geometry(), QRect(128, 51, 297, 30));
    QCOMPARE(Form2->Memo2->frameShape(), QFrame::NoFrame);
    QVERIFY(!Form2->Memo2->isReadOnly());
    QCOMPARE(Form2->Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Form2->Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Form2->Memo2->palette().color(QPalette::Base), QColor(Qt::white));
    // toPlainText() joins the lines with LF, so the four empty lines at the end appear as four
    // empty items.
    QCOMPARE(Form2->Memo2->toPlainText().split(QLatin1Char('\n')),
             QStringList({"Converting text file data sets into Pajek format. ", "User guide:", "",
                          "", "", ""}));
  }

  void everyCaptionShowsInFull() {
    // The link's caption depends on where the program runs from (a build folder may be deep):
    // measured as the installed program shows it.
    const QString address = Form2->Label3->text();
    Form2->Label3->setText(UserGuideAddressBeside(QStringLiteral("/usr/bin")));
    Form2->Label3->adjustSize();
    const QStringList cut = testing::CutCaptions(Form2);
    // The caption is put back before the checks, because a failing QVERIFY2 returns at once and
    // later tests need the real address on the link.
    Form2->Label3->setText(address);
    Form2->Label3->adjustSize();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    QVERIFY(testing::FixedWithoutMaximise(Form2));
  }

  void showsItsJpegPictureAtItsOwnSize() {
    // Asked first, so that a Qt without JPEG support is told apart from a picture that cannot be
    // read.
    QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
    QImageReader reader(QString::fromLatin1(TForm2::kPicturePath));
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage picture = reader.read();
    QVERIFY2(!picture.isNull(), qPrintable(reader.errorString()));
    QVERIFY(!picture.isGrayscale());
    // The pixmap is smaller than the label, 109 by 45 in 121 by 49, so unscaled and centred it
    // leaves 6 pixels at each side and 2 above and below.
    QCOMPARE(Form2->Image1->pixmap().size(), QSize(109, 45));
  }

  void infoShowsOneWindowAndClosingOnlyHidesIt() {
    Form1->Button5->click();
    QVERIFY(QTest::qWaitForWindowExposed(Form2, testing::kWaitMs));
    QVERIFY(!Form2->isModal());
    const QPoint middle = Form2->screen()->availableGeometry().center();
    // manhattanLength() adds the distances of both axes, so a rounding of one pixel on each still
    // passes.
    QVERIFY((Form2->frameGeometry().center() - middle).manhattanLength() <= 2);
    Form1->Button5->click();
    QCOMPARE(Visible(QStringLiteral("Info")), static_cast<QWidget*>(Form2));
    QVERIFY(Form1->isEnabled());

    // Typed text that is still there after closing and reopening shows that the same window comes
    // back, not a new one.
    Form2->Memo2->appendPlainText(QStringLiteral("typed"));
    QVERIFY(Form2->close());
    QVERIFY(!Form2->isVisible());
    QVERIFY(Form2->Memo2 != nullptr);
    Form1->Button5->click();
    QVERIFY(Form2->isVisible());
    QVERIFY(Form2->Memo2->toPlainText().endsWith(QStringLiteral("typed")));
    QCOMPARE(Form2->Label1->text(), QStringLiteral("Tabulink"));
    Form2->hide();
  }

  // The link's default target, resolved from the program's folder, is the guide that the build tree
  // holds beside the program; odd folder names survive the way from the caption to the click.
  void userGuideLinkLeadsToTheGuide() {
    const QUrl built(UserGuideAddressBeside(QStringLiteral(TABULINK_PROGRAM_DIR)));
    QVERIFY(built.isLocalFile());
    QVERIFY2(QFileInfo(built.toLocalFile()).isFile(), qPrintable(built.toString()));

    // The "#" and "%20" are literal characters of the folder name. Left unencoded in the address,
    // "#" would start a fragment and "%20" would be read as a blank, and the local path would come
    // out wrong.
    const QUrl odd(UserGuideAddressBeside(QStringLiteral("/opt/a b#1%20/bin")));
    QCOMPARE(odd.toLocalFile(), QStringLiteral("/opt/a b#1%20/share/doc/tabulink/user-guide.html"));
    QCOMPARE(QUrl(odd.toString()), odd);
  }

  void onlyTheLinkOpensAnything() {
    Form1->Button5->click();
    QVERIFY(QTest::qWaitForWindowExposed(Form2, testing::kWaitMs));
    // Memo2 is clicked on its viewport, since a scroll area receives its mouse events there.
    for (QWidget* elsewhere :
         {static_cast<QWidget*>(Form2->Image1), static_cast<QWidget*>(Form2->Shape1),
          static_cast<QWidget*>(Form2->Label1), static_cast<QWidget*>(Form2->Label2),
          Form2->Memo2->viewport()}) {
      QTest::mouseClick(elsewhere, Qt::LeftButton);
    }
    // A point on the bare window: Memo2 ends at y 80, above it.
    QTest::mouseClick(Form2, Qt::LeftButton, {}, QPoint(300, 95));
    QVERIFY(catcher_.opened.isEmpty());

    QTest::mouseClick(Form2->Label3, Qt::LeftButton);
    // Exactly one address for one click; the clicks before it have added nothing.
    QCOMPARE(catcher_.opened, QList<QUrl>({QUrl(UserGuideAddress())}));
    Form2->hide();
  }
};

}  // namespace tabulink

QTEST_MAIN(tabulink::InfoWindowTest)
#include "info_window_test.moc"
