// SPDX-License-Identifier: MIT
#include "ui/window_feedback.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <string>

#include "engine/messages.h"
#include "ui/Unit3.h"
#include "ui/create.h"

namespace tabulink {
namespace {

// A modal box centred on the screen with the application title as caption and one OK button.
void ShowBox(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, FromBytes(messages::kApplicationTitle), text, QMessageBox::Ok);
  // Left to its default, the box would guess the format, and a text that looks like HTML would be
  // shown as markup rather than as written.
  box.setTextFormat(Qt::PlainText);
  box.setObjectName(QStringLiteral("TabulinkMessageBox"));
  // Runs an event loop of its own and returns once the box is closed, so the callers wait for the
  // user here.
  box.exec();
}

}  // namespace

QString FromBytes(std::string_view bytes) {
  // The length goes along because a string_view need not end in a null byte.
  return QString::fromLocal8Bit(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToBytes(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CentreOnScreen(QWidget* window) {
  if (const QScreen* screen = window->screen()) {
    // The frame, not the client area, is centred, since move() places the frame's top-left. On an
    // available area of 1920x1040 at (0, 0), a frame of 800x600 lands at (560, 220).
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
}

void FixSize(QWidget* window, int width, int height) {
  window->setFixedSize(width, height);
  // Replaces the whole set of flags and hides a window that is already visible, which must then be
  // shown again.
  window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void UseHintBackground(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
  palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
  widget->setPalette(palette);
}

void WindowFeedback::AppendReportLine(std::string_view line) { AppendReportText(FromBytes(line)); }

void WindowFeedback::AppendReportText(const QString& line) { Form3->Memo1->appendPlainText(line); }

void WindowFeedback::SetStatusText(std::string_view text) {
  const QString shown = FromBytes(text);
  // Compared after decoding, so repeating the text on show leaves the status bar untouched.
  if (Form1->StatusBar1->currentMessage() == shown) return;
  Form1->StatusBar1->showMessage(shown);
}

void WindowFeedback::SetProgress(int percent) {
  if (Form1->ProgressBar1->value() == percent) return;
  Form1->ProgressBar1->setValue(percent);
}

void WindowFeedback::MessageBox(std::string_view text) {
  ShowBox(QMessageBox::NoIcon, FromBytes(text));
}

void WindowFeedback::ErrorBox(std::string_view message) {
  ShowBox(QMessageBox::Critical, FromBytes(messages::ErrorBoxText(message)));
}

void WindowFeedback::ErrorBoxFor(const RunError& error) {
  // The file's name is put in as the file system's encoding spells it, the rest decoded as table
  // bytes; the mark stands for the name until then.
  constexpr char kFileMark[] = "\x01";
  // An error without a file gets an empty name instead of the mark, so the replacement below finds
  // nothing.
  QString text = FromBytes(
      messages::ErrorBoxText(messages::ErrorText(error, error.file().empty() ? "" : kFileMark)));
  const QByteArray file(error.file().data(), static_cast<qsizetype>(error.file().size()));
  // The mark is ASCII and decodes to the single character U+0001, which is how it is found here.
  text.replace(QChar(1), QFile::decodeName(file));
  ShowBox(QMessageBox::Critical, text);
}

}  // namespace tabulink
