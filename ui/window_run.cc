// SPDX-License-Identifier: MIT
#include "ui/window_run.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tabulink {
namespace {

// Calls from the run's thread, carried out on the window thread in the order they were made.
class Mailbox {
 public:
  explicit Mailbox(QObject* window_thread) : window_thread_(window_thread) {}

  // Returns once the call is queued; waits only while very many are pending (a run that reports
  // every row of a long table), so that the queue stays small.
  void Post(std::function<void()> call) { Queue(std::move(call)); }

  // Returns once the call has been carried out.
  void Call(std::function<void()> call) {
    const uint64_t ticket = Queue(std::move(call));
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ >= ticket; });
  }

 private:
  static constexpr uint64_t kMaxPending = 4096;
  // Calls carried out at one delivery; the window's paint events come between deliveries.
  static constexpr int kCallsPerDelivery = 256;

  uint64_t Queue(std::function<void()> call) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_ - done_ < kMaxPending; });
    calls_.push_back(std::move(call));
    const uint64_t ticket = ++queued_;
    if (!delivery_posted_) {
      delivery_posted_ = true;
      QMetaObject::invokeMethod(
          window_thread_, [this] { Deliver(); }, Qt::QueuedConnection);
    }
    return ticket;
  }

  // One call at a time, each taken from the queue just before it runs: a message box runs an event
  // loop of its own, in which a later delivery must find the calls after it, not before.
  void Deliver() {
    for (int n = 0; n < kCallsPerDelivery; ++n) {
      std::function<void()> call;
      {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) {
          delivery_posted_ = false;
          return;
        }
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
      {
        std::lock_guard lock(mutex_);
        ++done_;
      }
      changed_.notify_all();
    }
    QMetaObject::invokeMethod(
        window_thread_, [this] { Deliver(); }, Qt::QueuedConnection);
  }

  QObject* window_thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> calls_;
  uint64_t queued_ = 0;
  uint64_t done_ = 0;
  bool delivery_posted_ = false;
};

// The run's side of the feedback: every call goes to the window's feedback through the mailbox.
class ForwardedFeedback : public RunFeedback {
 public:
  ForwardedFeedback(Mailbox& mailbox, RunFeedback& window) : mailbox_(mailbox), window_(window) {}

  void AppendReportLine(std::string_view line) override {
    mailbox_.Post([this, text = std::string(line)] { window_.AppendReportLine(text); });
  }
  void SetStatusText(std::string_view text) override {
    mailbox_.Post([this, shown = std::string(text)] { window_.SetStatusText(shown); });
    if (run_status_probe) run_status_probe(text);
  }
  void SetProgress(int percent) override {
    mailbox_.Post([this, percent] { window_.SetProgress(percent); });
  }
  void MessageBox(std::string_view text) override {
    mailbox_.Call([this, text] { window_.MessageBox(text); });
  }
  void ErrorBox(std::string_view message) override {
    mailbox_.Call([this, message] { window_.ErrorBox(message); });
  }

 private:
  Mailbox& mailbox_;
  RunFeedback& window_;
};

// Keeps the user's input from every window but the message boxes while a run goes on. Events that
// the program sends itself pass, except a close, which also comes through the window system; a
// window closed meanwhile is remembered, to be closed once the run is over.
class UserInputHold : public QObject {
 public:
  UserInputHold() { qApp->installEventFilter(this); }
  ~UserInputHold() override { qApp->removeEventFilter(this); }
  UserInputHold(const UserInputHold&) = delete;
  UserInputHold& operator=(const UserInputHold&) = delete;

  // The windows that the user closed during the run, to be closed once this hold has gone (a
  // window's own close passes through the window system as the user's does).
  QList<QPointer<QWidget>> TakeClosed() { return std::exchange(closed_, {}); }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!event->spontaneous() || !IsUserInput(event->type())) return false;
    QWidget* const window = WindowOf(receiver);
    if (qobject_cast<QMessageBox*>(window) != nullptr) return false;
    if (event->type() == QEvent::Close) {
      if (window != nullptr && !closed_.contains(window)) closed_.push_back(window);
      event->ignore();
    }
    return true;
  }

 private:
  static bool IsUserInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::NativeGesture:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }

  // The top-level widget that an event for `receiver` is meant for: a widget's window, or the
  // widget shown in a window of the platform.
  static QWidget* WindowOf(QObject* receiver) {
    if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window();
    if (receiver->isWindowType()) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == receiver) return widget;
      }
    }
    return nullptr;
  }

  QList<QPointer<QWidget>> closed_;
};

}  // namespace

void RunBesideWindows(const std::function<void(RunFeedback&)>& body, RunFeedback& window) {
  QObject window_thread;
  Mailbox mailbox(&window_thread);
  ForwardedFeedback feedback(mailbox, window);
  QEventLoop loop;
  bool finished = false;
  std::exception_ptr failure;
  QList<QPointer<QWidget>> closed;
  {
    UserInputHold hold;
    std::thread run([&] {
      try {
        body(feedback);
      } catch (...) {
        failure = std::current_exception();
      }
      // The last call: everything the run reported has been carried out before it.
      mailbox.Post([&] {
        finished = true;
        loop.quit();
      });
    });
    // A quit of the application ends every event loop; this one runs on until the run is over.
    while (!finished) loop.exec();
    run.join();
    closed = hold.TakeClosed();
  }
  for (const QPointer<QWidget>& closed_window : closed) {
    if (!closed_window.isNull() && closed_window->isVisible()) closed_window->close();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tabulink
