// The Batches window: its commands headless through a scripted user
// interface (every step and message), and one smoke test of the real window.
#include "batches/gui/batches_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "batches/batches_commands.h"
#include "batches/gui/batch_table_model.h"
#include "cli/tests/run_process.h"
#include "history/tests/scripted_ui.h"

namespace tarvex::test {
namespace {

// The scripted interface with the folder chooser answered from a queue.
class FolderUi : public ScriptedUi {
 public:
  std::deque<std::optional<QString>> folderAnswers;  // nullopt or none left: cancel
  QString chooseFolder(const QString& title, const QString&) override {
    log << QStringLiteral("folder:") + title;
    if (folderAnswers.empty() || !folderAnswers.front()) throw RuntimeError(err::Cancel);
    const QString f = *folderAnswers.front();
    folderAnswers.pop_front();
    return f;
  }
};

class BatchesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"a", "b"})
      ASSERT_EQ(runProcess(TARVEX_EXE,
                           {"sample", dir.filePath(QStringLiteral("tree/") + f), "--rows", "60"})
                    .exitCode,
                0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("tree/a/feed")).constData(), 0600), 0);
    setting = dir.filePath("register.sqlite");
  }
  BatchesCommands::Hooks hooks() {
    BatchesCommands::Hooks h;
    h.loadSetting = [this] { return setting; };
    h.saveSetting = [this](const QString& s) { setting = s; };
    h.openBatch = [this](const BatchRecord& r) { opened << r.path; };
    return h;
  }
  QString message(std::size_t i) const {
    return i < ui.messages.size() ? ui.messages[i].prompt : QString();
  }

  QTemporaryDir dir;
  QString setting;
  QStringList opened;
  FolderUi ui;
};

TEST_F(BatchesWindowTest, ScanFolderShowsProgressThenTheOutcomeAndCancelKeepsTheRegisterWhole) {
  BatchesCommands commands(ui, hooks());
  ASSERT_TRUE(commands.openFromSetting());
  // Cancelled in the folder chooser: nothing else happens.
  EXPECT_FALSE(commands.scanFolder());
  EXPECT_EQ(ui.log, QStringList{"folder:Scan Folder"});
  EXPECT_TRUE(ui.progress.isEmpty());

  // Cancel in the progress window while the folders are walked.
  ui.folderAnswers = {dir.filePath("tree")};
  ui.cancelProgress = true;
  EXPECT_TRUE(commands.scanFolder());
  EXPECT_TRUE(message(0).startsWith("Scan cancelled. The batches read so far are kept"))
      << message(0).toStdString();
  EXPECT_EQ(commands.reg()->total(), 0);

  ui.cancelProgress = false;
  ui.folderAnswers = {dir.filePath("tree")};
  EXPECT_TRUE(commands.scanFolder());
  const QString shown = "show:Scan Folder:Looking through " + dir.filePath("tree") + ":100";
  EXPECT_EQ(ui.progress, (QStringList{shown, "hide", shown, "hide"}));
  EXPECT_TRUE(ui.progressTexts.contains("Reading batches: 2 of 2"));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].style, mb::Information);
  EXPECT_EQ(message(1), dir.filePath("tree") +
                            ": 2 batches, 2 added, 0 read again, 0 unreadable, 0 marked "
                            "missing.\n\nSkipped (not regular files):\n  " +
                            dir.filePath("tree/a/feed") + " (a pipe)");
  EXPECT_EQ(commands.reg()->total(), 2);
}

TEST_F(BatchesWindowTest, ARegisterOrFilterThatDoesNotReadIsSaidAndTheOldOneStays) {
  setting = dir.filePath("nowhere/register.sqlite");
  BatchesCommands commands(ui, hooks());
  EXPECT_FALSE(commands.openFromSetting());
  EXPECT_EQ(message(0), "Cannot open the batch register " + setting + ": its folder " +
                            dir.filePath("nowhere") + " does not exist");
  EXPECT_EQ(ui.messages[0].style, mb::Critical);
  EXPECT_FALSE(commands.scanFolder());
  EXPECT_EQ(message(1), "No batch register is open: name one in the Register field.");

  ASSERT_TRUE(commands.openRegister(dir.filePath("register.sqlite")));
  EXPECT_EQ(setting, dir.filePath("register.sqlite"));  // kept for the next start
  EXPECT_FALSE(commands.openRegister("postgresql://qa:secret@db.plant/batches"));
  EXPECT_EQ(message(2),
            "The register URL postgresql://qa@db.plant/batches holds a password: put "
            "it in ~/.pgpass instead");
  EXPECT_EQ(setting, dir.filePath("register.sqlite"));
  EXPECT_NE(commands.reg(), nullptr);

  ASSERT_TRUE(commands.setFilter({"none", "", "2007-03-14", "", "pH"}));
  EXPECT_FALSE(commands.setFilter({"", "", "2007-03-15", "2007-03-14", ""}));
  EXPECT_EQ(message(3), "From 2007-03-15 lies after To 2007-03-14");
  EXPECT_FALSE(commands.setFilter({"", "", "2007-02-30", "", ""}));
  EXPECT_TRUE(message(4).startsWith("From: ")) << message(4).toStdString();
  EXPECT_EQ(commands.filter().text, "pH");  // the filter before stays

  BatchRecord gone;
  gone.path = dir.filePath("tree/a/Reactor2_History.csv");
  gone.missing = true;
  gone.scannedAt = "2026-12-10T08:00:00Z";
  commands.openBatch(gone);
  EXPECT_EQ(message(5), gone.path +
                            " was missing at the last scan of its folder "
                            "(2026-12-10T08:00:00Z).");
  gone.missing = false;
  commands.openBatch(gone);
  EXPECT_EQ(opened, QStringList{gone.path});
}

TEST_F(BatchesWindowTest, TheWindowListsMarksFiltersAndOpensBatches) {
  // b unsigned and reviewed by nobody; a's first signature failed.
  QFile::remove(dir.filePath("tree/b/Reactor2_History.sig"));
  BatchesCommands commands(ui, hooks());
  BatchesWindow window(commands);
  window.start();
  EXPECT_EQ(window.countText(), "Showing 0 of 0 batches");
  ui.folderAnswers = {dir.filePath("tree")};
  window.findChild<QPushButton*>("scanButton")->click();
  EXPECT_EQ(window.countText(), "Showing 2 of 2 batches");
  BatchTableModel& model = window.model();
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.headerData(BatchTableModel::Signatures, Qt::Horizontal).toString(), "Signatures");
  EXPECT_EQ(model.index(0, BatchTableModel::Signatures).data().toString(), "1 of 3 FAILED");
  EXPECT_EQ(model.index(0, BatchTableModel::First).data().toString(), "2007-03-14 06:00:00");
  EXPECT_EQ(model.index(0, BatchTableModel::Alarms).data().toInt(), 6);
  EXPECT_EQ(model.index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0xF6, 0xC6, 0xC6));  // failed: red
  EXPECT_EQ(model.index(1, BatchTableModel::Signatures).data().toString(), "unsigned");
  EXPECT_EQ(model.index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0xFF, 0xEB, 0xB0));  // unreviewed: amber

  auto* verdict = window.findChild<QComboBox*>("verdictFilter");
  verdict->setCurrentText("unsigned");
  window.findChild<QPushButton*>("applyButton")->click();
  EXPECT_EQ(window.countText(), "Showing 1 of 2 batches");
  emit window.table()->activated(model.index(0, 0));
  EXPECT_EQ(opened, QStringList{dir.filePath("tree/b/Reactor2_History.csv")});

  window.show();
  if (const QString shot = qEnvironmentVariable("BATCHES_WINDOW_SHOT"); !shot.isEmpty()) {
    verdict->setCurrentIndex(0);
    window.findChild<QPushButton*>("applyButton")->click();
    window.grab().save(shot);
  }
}

}  // namespace
}  // namespace tarvex::test

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
