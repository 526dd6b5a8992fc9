// SPDX-License-Identifier: MIT
// The windows on an X server with a window manager (with_window_manager.sh starts both): the
// Report window's frame below the main window's as the server measures them, and a main window
// that repaints what another window uncovers while a run goes on.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tests/ui/modal_driver.h"
#include "tests/ui/run_hold.h"
#include "tests/ui/window_test_support.h"
#include "ui/Unit3.h"
#include "ui/create.h"
#include "ui/window_mode.h"

namespace tabulink {
namespace {

// Generous bounds for what the window manager and the server do in their own time.
constexpr int kSettleMs = 60000;

xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window's outermost frame on the screen, as the X server has it: the ancestor of the window
// that is a child of the root.
QRect FrameOnScreen(const QWidget* widget) {
  xcb_connection_t* const connection = Connection();
  auto window = static_cast<xcb_window_t>(widget->winId());
  for (;;) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr) return {};
    const xcb_window_t parent = tree->parent;
    const xcb_window_t root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) break;
    window = parent;
  }
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (geometry == nullptr) return {};
  const int border = 2 * geometry->border_width;
  const QRect frame(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
  std::free(geometry);
  return frame;
}

// Where the Report window's frame must stand: its top-left at the main window's bottom-left.
bool ReportRightBelowMain() {
  const QRect main = FrameOnScreen(Form1);
  const QRect report = FrameOnScreen(Form3);
  return main.isValid() && report.isValid() && report.left() == main.left() &&
         report.top() == main.top() + main.height();
}

// Asks the window manager to draw the window without (or with) its decorations, which changes the
// size of its frame.
void SetDecorated(const QWidget* widget, bool decorated) {
  xcb_connection_t* const connection = Connection();
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
  QVERIFY(atom != nullptr);
  // flags: the decorations field is set; functions, decorations, input mode, status.
  const uint32_t hints[5] = {2, 0, decorated ? 1u : 0u, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget->winId()),
                      atom->atom, atom->atom, 32, 5, hints);
  std::free(atom);
  xcb_flush(connection);
}

xcb_atom_t Atom(const char* name) {
  xcb_connection_t* const connection = Connection();
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Asks the window to close, as the window manager does when the user clicks its close button.
void SendDeleteWindow(const QWidget* widget) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(widget->winId());
  event.type = Atom("WM_PROTOCOLS");
  event.data.data32[0] = Atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(Connection(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(Connection());
}

// Notes when a client message for a window reaches the program.
class ClientMessageSeen : public QAbstractNativeEventFilter {
 public:
  explicit ClientMessageSeen(const QWidget* widget)
      : window_(static_cast<xcb_window_t>(widget->winId())) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~ClientMessageSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  ClientMessageSeen(const ClientMessageSeen&) = delete;
  ClientMessageSeen& operator=(const ClientMessageSeen&) = delete;

  bool seen() const { return seen_; }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
        reinterpret_cast<const xcb_client_message_event_t*>(event)->window == window_) {
      seen_ = true;
    }
    return false;
  }

 private:
  xcb_window_t window_;
  bool seen_ = false;
};

// The screen's pixels where the widget is shown.
QImage OnScreen(const QWidget* widget) {
  const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  return widget->screen()
      ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// True when the screen shows the window's pixels as the window paints them now.
bool ShowsAsPainted(QWidget* window) {
  return OnScreen(window) == window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  QString Table(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    if (!testing::WriteFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
    return path;
  }
  void ChooseInput(const QString& path) {
    testing::ModalDriver driver;
    driver.ChooseFile(path);
    Form1->Button2->click();
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CreateWindows();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1, kSettleMs));
  }
  void cleanupTestCase() { DestroyWindows(); }

  void reportFrameStandsBelowTheMainWindowFrame() {
    const QString table = Table(QStringLiteral("table.txt"), "Ann;Oslo\nBob;Rome\n");
    ChooseInput(table);
    QVERIFY(Form3->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ReportRightBelowMain(), kSettleMs);

    // After the main window moved, the next choice places the Report window below it again.
    Form1->move(Form1->frameGeometry().topLeft() + QPoint(37, 23));
    QTRY_VERIFY_WITH_TIMEOUT(FrameOnScreen(Form1).topLeft() == Form1->frameGeometry().topLeft(),
                             kSettleMs);
    ChooseInput(table);
    QTRY_VERIFY_WITH_TIMEOUT(ReportRightBelowMain(), kSettleMs);
  }

  void reportFollowsWhenAFrameChangesSize() {
    QVERIFY(Form3->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ReportRightBelowMain(), kSettleMs);
    const QSize framed = FrameOnScreen(Form3).size();
    SetDecorated(Form3, false);
    QTRY_VERIFY_WITH_TIMEOUT(FrameOnScreen(Form3).size() != framed, kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(ReportRightBelowMain(), kSettleMs);
    SetDecorated(Form3, true);
    QTRY_VERIFY_WITH_TIMEOUT(FrameOnScreen(Form3).size() == framed, kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(ReportRightBelowMain(), kSettleMs);

    // The main window's frame too.
    const QSize main_framed = FrameOnScreen(Form1).size();
    SetDecorated(Form1, false);
    QTRY_VERIFY_WITH_TIMEOUT(FrameOnScreen(Form1).size() != main_framed, kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(ReportRightBelowMain(), kSettleMs);
    SetDecorated(Form1, true);
    QTRY_VERIFY_WITH_TIMEOUT(FrameOnScreen(Form1).size() == main_framed, kSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(ReportRightBelowMain(), kSettleMs);
  }

  void mainWindowRepaintsWhatIsUncoveredDuringARun() {
    const QString table = Table(QStringLiteral("run.txt"), "Ann;Oslo\nBob;Rome\n");
    Form1->SourceFileName->setText(table);
    Form1->Seperator->setCurrentIndex(2);
    Form1->DestinationFileName->setText(dir_.filePath(QStringLiteral("run.net")));
    Form3->hide();
    Form1->raise();
    Form1->activateWindow();

    testing::RunHold hold("Create network ...");
    bool repainted = false;
    // Runs inside the run's event loop, while the run waits at the hold.
    QTimer::singleShot(0, this, [&] {
      // The run goes on once the check has ended, whether it passed or not.
      struct Release {
        testing::RunHold& hold;
        ~Release() { hold.Release(); }
      } release{hold};
      QTRY_VERIFY_WITH_TIMEOUT(hold.held(), kSettleMs);
      QTRY_COMPARE_WITH_TIMEOUT(Form1->StatusBar1->currentMessage(),
                                QStringLiteral("Create network ..."), kSettleMs);
      // The screen shows the window as it paints itself now, the new status included.
      QTRY_VERIFY_WITH_TIMEOUT(ShowsAsPainted(Form1), kSettleMs);

      // Another window over it, then away: the server leaves the uncovered part to the window.
      QWidget cover;
      cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
      cover.setAttribute(Qt::WA_ShowWithoutActivating);
      cover.setAutoFillBackground(true);
      QPalette palette = cover.palette();
      palette.setColor(QPalette::Window, Qt::magenta);
      cover.setPalette(palette);
      cover.setGeometry(QRect(Form1->mapToGlobal(QPoint(0, 0)), Form1->size()));
      cover.show();
      QVERIFY(QTest::qWaitForWindowExposed(&cover, kSettleMs));
      QTRY_VERIFY_WITH_TIMEOUT(!ShowsAsPainted(Form1), kSettleMs);
      cover.hide();
      QTRY_VERIFY_WITH_TIMEOUT(ShowsAsPainted(Form1), kSettleMs);

      // Minimised and restored: the server kept nothing of the window while it was not shown.
      Form1->showMinimized();
      QTRY_VERIFY_WITH_TIMEOUT(!ShowsAsPainted(Form1), kSettleMs);
      Form1->showNormal();
      QTRY_VERIFY_WITH_TIMEOUT(ShowsAsPainted(Form1), kSettleMs);
      repainted = true;
    });
    testing::ModalDriver driver;
    Form1->Button1->click();
    QVERIFY(repainted);
    QCOMPARE(driver.BoxTexts(), QStringList({"Finished!"}));
  }

  void aWindowClosedDuringARunClosesOnceItHasReturned() {
    Form1->SourceFileName->setText(Table(QStringLiteral("close.txt"), "Ann;Oslo\n"));
    Form1->Seperator->setCurrentIndex(2);
    Form1->DestinationFileName->setText(dir_.filePath(QStringLiteral("close.net")));
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3, kSettleMs));
    testing::RunHold hold("Create network ...");
    bool open_during_run = false;
    QTimer::singleShot(0, this, [&] {
      struct Release {
        testing::RunHold& hold;
        ~Release() { hold.Release(); }
      } release{hold};
      QTRY_VERIFY_WITH_TIMEOUT(hold.held(), kSettleMs);
      ClientMessageSeen seen(Form3);
      SendDeleteWindow(Form3);
      QTRY_VERIFY_WITH_TIMEOUT(seen.seen(), kSettleMs);
      // The toolkit hands the close on while it handles the message; the run keeps it back.
      for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
      open_during_run = Form3->isVisible();
    });
    testing::ModalDriver driver;
    Form1->Button1->click();
    QVERIFY(open_during_run);
    QVERIFY(!Form3->isVisible());
  }
};

}  // namespace tabulink

QTEST_MAIN(tabulink::WindowManagerTest)
#include "window_manager_test.moc"
