// SPDX-License-Identifier: MIT
// The Report window on the offscreen platform.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "tests/ui/window_test_support.h"
#include "ui/Unit3.h"
#include "ui/create.h"
#include "ui/window_feedback.h"
#include "ui/window_mode.h"

namespace tabulink {

// Drives the one shared Form3 through fixed properties, appended lines and wrapping. Qt Test runs
// the slots in declaration order, between initTestCase, which creates the windows, and
// cleanupTestCase, which destroys them. Nothing here empties the memo between slots, so each slot
// counts from the lines it finds or looks at the last block only, and hides the window when done.
class ReportWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { CreateWindows(); }
  void cleanupTestCase() { DestroyWindows(); }

  // Must stay ahead of the slots that show the window, since it expects Form3 to be still hidden.
  void isAFixedReadOnlyLog() {
    QCOMPARE(Form3->windowTitle(), QStringLiteral("Tabulink: Report"));
    QCOMPARE(Form3->size(), QSize(784, 201));
    QVERIFY(testing::FixedWithoutMaximise(Form3));
    QVERIFY(!Form3->isVisible());
    QCOMPARE(Form3->Memo1->objectName(), QStringLiteral("Memo1"));
    QCOMPARE(Form3->Memo1->geometry(), Form3->rect());
    QVERIFY(Form3->Memo1->isReadOnly());
    QVERIFY(Form3->Memo1->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(Form3->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Form3->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(Form3->Memo1->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::ToolTipBase));
  }

  void linesAreAppendedWhetherShownOrHidden() {
    WindowFeedback feedback;
    // An empty memo counts as 0 lines, although splitting its text gives one empty string. The
    // four lines appended below are then entries 0 to 3.
    const qsizetype before = testing::ReportLineCount();
    feedback.AppendReportLine("while hidden");
    QVERIFY(!Form3->isVisible());  // appending never shows the window
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3, testing::kWaitMs));
    feedback.AppendReportLine(" ");
    feedback.AppendReportLine("M\xC3\xBCller \xFC");  // UTF-8, then a byte that is not
    Form3->close();
    QVERIFY(!Form3->isVisible());
    feedback.AppendReportLine("after closing");
    Form3->show();
    // The bytes C3 BC decode to one letter, while the lone FC becomes U+FFFD without losing the
    // rest of its line.
    QCOMPARE(testing::ReportLinesSince(before),
             QStringList(
                 {"while hidden", " ", QString::fromUtf8("M\u00fcller \ufffd"), "after closing"}));
    Form3->hide();
  }

  void longLinesWrapAtTheWindowWidth() {
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3, testing::kWaitMs));
    WindowFeedback feedback;
    feedback.AppendReportLine(std::string(400, 'x') + " end");
    QCOMPARE(Form3->Memo1->horizontalScrollBar()->maximum(), 0);
    // One appended line is one block, so several layout lines in it mean wrapping, even inside the
    // 400 unbroken letters.
    const QTextBlock last = Form3->Memo1->document()->lastBlock();
    QVERIFY(last.layout()->lineCount() > 1);
    Form3->hide();
  }
};

}  // namespace tabulink

QTEST_MAIN(tabulink::ReportWindowTest)
#include "report_window_test.moc"
