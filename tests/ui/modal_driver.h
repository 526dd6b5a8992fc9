// SPDX-License-Identifier: MIT
// Closes the modal boxes and dialogs that the windows open, from a timer, so that the real
// QMessageBox and QFileDialog paths run without anyone at the keyboard.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <deque>
#include <functional>

namespace tabulink::testing {

// While it lives, looks for a modal widget every few milliseconds. A message box is recorded and
// closed with OK; a file dialog gets the next queued action, or is cancelled when none is left;
// anything else is closed. So no modal window outlives the step that opened it, and nothing waits
// for input. The polling ends with the driver, or after `limit_ms` at the latest.
class ModalDriver : public QObject {
 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QPoint centre;  // of the box's frame, on the screen
    QPoint screen_centre;
    int buttons;
  };
  using DialogAction = std::function<void(QFileDialog*)>;

  explicit ModalDriver(int limit_ms = 60000) : polls_left_(limit_ms / kPollMs) { Poll(); }

  // Queues what to do with the next file dialog.
  void OnFileDialog(DialogAction action) { dialog_actions_.push_back(std::move(action)); }
  // Queues a file dialog answer: the name typed into it, then accepted.
  void ChooseFile(const QString& name, QString* shown_at_start = nullptr) {
    OnFileDialog([name, shown_at_start](QFileDialog* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (shown_at_start != nullptr && edit != nullptr) *shown_at_start = edit->text();
      if (edit != nullptr) edit->setText(name);
      static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as Enter would
    });
  }
  // Queues a cancelled file dialog.
  void CancelFile() {
    OnFileDialog([](QFileDialog* dialog) { dialog->reject(); });
  }
  // Called with each message box before it is closed.
  void OnBox(std::function<void(const Box&)> watcher) { box_watcher_ = std::move(watcher); }

  const std::vector<Box>& boxes() const { return boxes_; }
  QStringList BoxTexts() const {
    QStringList texts;
    for (const Box& box : boxes_) texts << box.text;
    return texts;
  }
  void ClearBoxes() { boxes_.clear(); }
  int dialogs_seen() const { return dialogs_seen_; }

 private:
  static constexpr int kPollMs = 5;

  void Poll() {
    if (polls_left_-- <= 0) return;
    QTimer::singleShot(kPollMs, this, [this] {
      Handle(QApplication::activeModalWidget());
      Poll();
    });
  }

  void Handle(QWidget* modal) {
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->frameGeometry().center(),
                        box->screen()->availableGeometry().center(),
                        static_cast<int>(box->buttons().size())});
      if (box_watcher_) box_watcher_(boxes_.back());
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        box->reject();
      }
      return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      ++dialogs_seen_;
      if (dialog_actions_.empty()) {
        dialog->reject();
        return;
      }
      DialogAction action = std::move(dialog_actions_.front());
      dialog_actions_.pop_front();
      action(dialog);
      if (dialog->isVisible()) dialog->reject();
      return;
    }
    modal->close();
  }

  int polls_left_;
  std::deque<DialogAction> dialog_actions_;
  std::vector<Box> boxes_;
  std::function<void(const Box&)> box_watcher_;
  int dialogs_seen_ = 0;
};

}  // namespace tabulink::testing
