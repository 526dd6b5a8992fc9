// SPDX-License-Identifier: MIT
#include "ui/window_mode.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/messages.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/create.h"
#include "ui/window_feedback.h"

namespace tabulink {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Connects to the X server as Qt's xcb plugin would, through libxcb loaded at run time so that the
// program does not link X11. Where libxcb cannot be loaded, Qt has the last word.
bool XServerAnswers(const std::string& display) {
  if (display.empty()) return false;
  void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (xcb == nullptr) return true;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  const auto has_error = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool answers = true;
  if (connect != nullptr && has_error != nullptr && disconnect != nullptr) {
    // xcb_connect never returns null: a failed connection is an object in the error state.
    void* connection = connect(display.c_str(), nullptr);
    answers = has_error(connection) == 0;
    disconnect(connection);
  }
  dlclose(xcb);
  return answers;
}

// A Wayland client finds its compositor's socket by WAYLAND_DISPLAY (default "wayland-0"), a name
// in XDG_RUNTIME_DIR unless it is an absolute path.
bool WaylandSocketExists() {
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  if (name.front() != '/') {
    const std::string runtime_dir = Environment("XDG_RUNTIME_DIR");
    if (runtime_dir.empty()) return false;
    name = runtime_dir + "/" + name;
  }
  struct stat status {};
  return stat(name.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool PlatformCanOpen(std::string_view platform) {
  if (platform == "xcb") return XServerAnswers(Environment("DISPLAY"));
  if (platform.substr(0, 7) == "wayland") return WaylandSocketExists();
  return true;
}

}  // namespace

void CreateWindows() {
  Form1 = new TForm1;
  Form2 = new TForm2;
  Form3 = new TForm3;
}

void DestroyWindows() {
  delete Form3;
  Form3 = nullptr;
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
}

bool WindowCanOpen() {
  // QT_QPA_PLATFORM lists platforms to try in turn, separated by ';', each with optional arguments
  // after a ':'. Unset, Qt takes X11 or, in a Wayland session, Wayland.
  std::string platforms = Environment("QT_QPA_PLATFORM");
  if (platforms.empty()) platforms = "xcb;wayland";
  size_t start = 0;
  while (start <= platforms.size()) {
    size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    const std::string_view entry = std::string_view(platforms).substr(start, end - start);
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (!name.empty() && PlatformCanOpen(name)) return true;
    start = end + 1;
  }
  return false;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/tabulink/icons/hicolor/%1x%1/apps/tabulink.png").arg(size));
  }
  return icon;
}

int RunWindowMode(int argc, char** argv) {
  // Without a usable platform QApplication's constructor aborts the process.
  if (!WindowCanOpen()) {
    std::cerr << kNoDisplayMessage << '\n';
    return 1;
  }
  QApplication application(argc, argv);
  // The application's name only: a display name would be added to every window caption.
  QApplication::setApplicationName(FromBytes(messages::kApplicationTitle));
  QApplication::setWindowIcon(ProgramIcon());
  CreateWindows();
  Form1->show();
  QApplication::exec();
  DestroyWindows();
  return 0;
}

}  // namespace tabulink
