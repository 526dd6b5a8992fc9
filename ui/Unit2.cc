// SPDX-License-Identifier: MIT
#include "ui/Unit2.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QFrame>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>

#include "ui/window_feedback.h"

namespace tabulink {
namespace {

// The window's text font: a sans serif of 11 pixels.
QFont TextFont() {
  QFont font;
  // Qt takes the first of these families that is installed.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("DejaVu Sans")});
  // Pixels, not points, keep the text in step with the fixed pixel geometry whatever the screen's
  // resolution.
  font.setPixelSize(11);
  return font;
}

// Bold white text on the banner's green.
QLabel* BannerLabel(QWidget* parent, const char* name, const QString& text, int pixel_size,
                    QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(pixel_size);
  font.setBold(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, TForm2::kDarkGreen);
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  label->move(at);
  // Measured last, because the size depends on the font set above.
  label->adjustSize();
  return label;
}

}  // namespace

QString UserGuideAddress() {
  const QString configured = QStringLiteral(TABULINK_USER_GUIDE_URL);
  if (!configured.isEmpty()) return configured;
  return UserGuideAddressBeside(QCoreApplication::applicationDirPath());
}

// Works on the text of the path alone and doesn't check that the guide exists. Cleaning resolves
// any ".." steps: "/usr/bin/../share" would become "/usr/share". The result is a file URL, which
// Label3 both shows and opens.
QString UserGuideAddressBeside(const QString& program_folder) {
  const QString guide = QDir::cleanPath(program_folder + QLatin1Char('/') +
                                        QStringLiteral(TABULINK_GUIDE_FROM_BINDIR));
  return QUrl::fromLocalFile(guide).toString();
}

// Lays out everything at fixed pixel positions. The children belong to the window, and where
// siblings overlap, the one created later is painted on top, so moving a block can hide a text.
TForm2::TForm2() {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Info"));
  FixSize(this, kClientWidth, kClientHeight);
  setFont(TextFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);

  // Created in painting order: the picture, the banner, the texts on it, the link, the description.
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 48, 121, 49);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setPixmap(QPixmap(QString::fromLatin1(kPicturePath)));
  // A picture that fails to load gives a null pixmap and no error, so the window still opens, with
  // that area blank.
  if (Image1->pixmap().isNull()) {
    qWarning("Tabulink: the Info window's picture did not load (is Qt's JPEG plugin installed?)");
  }

  // Filled and outlined in the same green: a frameless, filled rectangle.
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(0, 0, 425, 40);
  Shape1->setFrameShape(QFrame::NoFrame);
  QPalette shape_palette = Shape1->palette();
  shape_palette.setColor(QPalette::Window, kDarkGreen);
  Shape1->setPalette(shape_palette);
  // A plain child widget doesn't paint its palette's Window colour by itself; without this the
  // banner would stay white.
  Shape1->setAutoFillBackground(true);

  Label1 = BannerLabel(this, "Label1", QStringLiteral("Tabulink"), 29, QPoint(6, 4));
  Label2 =
      BannerLabel(this, "Label2", QStringLiteral("Version: February 2009"), 11, QPoint(291, 21));

  Label3 = new QLabel(UserGuideAddress(), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  // Keeps an address that happens to look like markup from being rendered as rich text.
  Label3->setTextFormat(Qt::PlainText);
  QFont link_font = TextFont();
  link_font.setUnderline(true);
  Label3->setFont(link_font);
  QPalette link_palette = Label3->palette();
  link_palette.setColor(QPalette::WindowText, kDarkGreen);
  Label3->setPalette(link_palette);
  Label3->setCursor(Qt::PointingHandCursor);
  Label3->move(128, 80);
  // Fits the label to its text, which also sets the clickable area. Code that changes the text
  // later has to call this again.
  Label3->adjustSize();
  // QLabel has no clicked signal for plain text, so eventFilter watches its mouse events instead.
  Label3->installEventFilter(this);

  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setGeometry(128, 51, 297, 30);
  Memo2->setFrameShape(QFrame::NoFrame);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The default margin would indent the text from the link's left edge at 128 and use up some of
  // the 30 pixels of height.
  Memo2->document()->setDocumentMargin(0);
  QPalette memo_palette = Memo2->palette();
  memo_palette.setColor(QPalette::Base, Qt::white);
  memo_palette.setColor(QPalette::Text, Qt::black);
  Memo2->setPalette(memo_palette);
  Memo2->setPlainText(
      QStringLiteral("Converting text file data sets into Pajek format. \nUser guide:\n\n\n\n"));
}

// Centres the window on its first showing only, so that later ones leave it where the user moved
// it.
void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centred_) return;
  centred_ = true;
  CentreOnScreen(this);
}

// Opens the link on release, not on press. A press on the label still delivers its release there
// when the pointer has left, so the position check lets the user drag away to cancel. Other events
// go on to the base class.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Label3->rect().contains(mouse->position().toPoint())) {
      Label3Click(watched);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Reads the address from the label at the time of the click, so a text set after construction is
// the one opened. A sender that is no QLabel is ignored.
void TForm2::Label3Click(QObject* sender) {
  const auto* label = qobject_cast<const QLabel*>(sender);
  if (label == nullptr) return;
  QDesktopServices::openUrl(QUrl(label->text()));
}

}  // namespace tabulink
