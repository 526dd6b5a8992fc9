// SPDX-License-Identifier: MIT
#include "ui/report_placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <cstdint>
#include <cstring>

namespace tabulink {
namespace {

QMargins FrameOf(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

// X events that tell of a window's frame, each naming the window at byte 4: a reparenting into a
// frame, a new place or size, a changed property (the window manager's _NET_FRAME_EXTENTS).
constexpr uint8_t kReparentNotify = 21;
constexpr uint8_t kConfigureNotify = 22;
constexpr uint8_t kPropertyNotify = 28;

}  // namespace

ReportPlacement::ReportPlacement(QWidget* main, QWidget* report)
    : QObject(main), main_(main), report_(report) {
  main->installEventFilter(this);
  report->installEventFilter(this);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

ReportPlacement::~ReportPlacement() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
  }
}

void ReportPlacement::Place() {
  if (main_.isNull() || report_.isNull()) return;
  // The windows' own frames: a widget keeps the extents it saw last until the window system moves
  // it, which after a change of decorations may never happen, so the window is placed as well.
  QWindow* const report = report_->windowHandle();
  const QRect outer = MainOuter();
  const QPoint below(outer.left(), outer.top() + outer.height());
  report_->move(below);
  if (report != nullptr) report->setFramePosition(below);
  main_frame_ = FrameOf(main_);
  report_frame_ = FrameOf(report_);
  main_outer_ = outer;
  placed_ = true;
}

QRect ReportPlacement::MainOuter() const {
  const QWindow* const main = main_->windowHandle();
  return main != nullptr ? main->frameGeometry() : main_->frameGeometry();
}

bool ReportPlacement::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      CheckSoon();
      break;
    default:
      break;
  }
  return false;
}

bool ReportPlacement::nativeEventFilter(const QByteArray& type, void* message,
                                        qintptr* /*result*/) {
  if (!placed_ || type != "xcb_generic_event_t" || main_.isNull() || report_.isNull()) {
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(message);
  const uint8_t kind = bytes[0] & 0x7f;
  if (kind != kReparentNotify && kind != kConfigureNotify && kind != kPropertyNotify) return false;
  uint32_t window = 0;
  std::memcpy(&window, bytes + 4, sizeof window);
  if (window == main_->winId() || window == report_->winId()) CheckSoon();
  return false;
}

void ReportPlacement::CheckSoon() {
  if (!placed_ || check_pending_) return;
  check_pending_ = true;
  // Queued: the toolkit reads a frame's new extents while it handles the event, after this filter.
  QMetaObject::invokeMethod(
      this, [this] { Check(); }, Qt::QueuedConnection);
}

void ReportPlacement::Check() {
  check_pending_ = false;
  if (main_.isNull() || report_.isNull() || !report_->isVisible()) return;
  const bool frames_changed = FrameOf(main_) != main_frame_ || FrameOf(report_) != report_frame_;
  // A window manager may announce a frame's new extents before it moves the window within the
  // new frame, so a placement for new extents can use the main window's old position: the next
  // change of the main window's frame is followed once more.
  const bool main_settled = follow_main_ && MainOuter() != main_outer_;
  if (frames_changed || main_settled) {
    Place();
    follow_main_ = frames_changed;
  }
}

}  // namespace tabulink
