// SPDX-License-Identifier: MIT
// The Report window's place: its frame's top-left at the main window's frame's bottom-left.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace tabulink {

// Places the Report window below the main window, and places it again whenever the size of either
// window's frame changes: a window manager frames a window some time after it is shown, and only
// then are the frame's extents known, and a frame can change later (other decorations).
class ReportPlacement : public QObject, public QAbstractNativeEventFilter {
 public:
  ReportPlacement(QWidget* main, QWidget* report);
  ~ReportPlacement() override;
  ReportPlacement(const ReportPlacement&) = delete;
  ReportPlacement& operator=(const ReportPlacement&) = delete;

  // Moves the Report window, keeping its size, so that its frame stands right below the main
  // window's frame.
  void Place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  // Soon, once the event that may have changed a frame has been handled: places the Report
  // window again if a frame's extents differ from those it was placed with.
  void CheckSoon();
  void Check();
  // The main window's frame on the screen, as the toolkit knows it.
  QRect MainOuter() const;

  QPointer<QWidget> main_;
  QPointer<QWidget> report_;
  bool placed_ = false;
  bool check_pending_ = false;
  QMargins main_frame_;
  QMargins report_frame_;
  // The main window's frame as the last placement saw it, and whether the next change of it is
  // followed (see Check).
  QRect main_outer_;
  bool follow_main_ = false;
};

}  // namespace tabulink
